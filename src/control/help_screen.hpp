#pragma once
// The help page, in English and Russian, on the graphics screen; any key or a left click closes it. The caller
// pauses the monitor before and clears the screen and rebuilds the manager afterwards.

#include "screen/screen_state.hpp"

namespace control {

void showHelpScreen(screen::ScreenState& screen);

}  // namespace control
