#pragma once
// Fixed texts of the full screens (help, performance test): lines of at most 80 characters in one type, so
// that a page is a table of lines; and the title line that every full screen carries.

#include <cstddef>

#include "control/manager_text.hpp"
#include "screen/screen_state.hpp"

namespace control {

inline constexpr std::size_t screenLineCapacity = 80;
using ScreenLine = Cp866Text<screenLineCapacity>;

// A UTF-8 literal of at most 80 characters as CP866, checked while compiling: a character outside the code page,
// or a line that would wrap into the next row, stops the build.
template <std::size_t N>
consteval ScreenLine screenLine(const char8_t (&utf8)[N]) {
  ScreenLine line;
  line.length = decodeToCp866(utf8, line.bytes.data(), screenLineCapacity);
  return line;
}

// "*** ORVANNE ***" at 0, 23 and "v6.1" at 0, 76 in light blue, as on the manager screen.
void writeScreenTitle(const screen::ScreenState& screen);

}  // namespace control
