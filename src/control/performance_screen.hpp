#pragma once
// The performance screen: the current length measured once more, this computer's figures for 1..12 patterns
// beside those of three reference processors, the explanation in English and Russian, and a wait for a key or
// a click; F6 saves the screenshot and keeps the screen open. The caller pauses the monitor before and clears
// the screen and rebuilds the manager afterwards.

#include <cstdint>

#include "control/program.hpp"

namespace control {

void showPerformanceScreen(Program& program);

}  // namespace control
