#pragma once
// Fixed texts of the full screens (help, performance test): lines of at most 80 characters in one type, so
// that a page is a table of lines; and the title line that every full screen carries.

#include <cstddef>

#include "screen/cp866_text.hpp"
#include "screen/screen_state.hpp"

namespace control {

// A line of a full screen: at most 80 characters, made with screen::textLine while compiling.
using ScreenLine = screen::TextLine;

// "*** ORVANNE ***" at 0, 23 and "v6.1" at 0, 76 in light blue, as on the manager screen.
void writeScreenTitle(const screen::ScreenState& screen);

}  // namespace control
