#pragma once
// Fixed texts of the full screens (help, performance test): lines of at most 80 characters in one type, so
// that a page is a table of lines; and the title line that every full screen carries.

#include <cstddef>

#include "control/manager_text.hpp"
#include "screen/screen_state.hpp"

namespace control {

inline constexpr std::size_t screenLineCapacity = 80;
using ScreenLine = Cp866Text<screenLineCapacity>;

// A UTF-8 literal of at most 80 characters as CP866, checked while compiling. The decoding is done here rather
// than through cp866(): clang 14 cannot evaluate a consteval call on a consteval function's parameter.
template <std::size_t N>
consteval ScreenLine screenLine(const char8_t (&utf8)[N]) {
  ScreenLine line;
  std::size_t i = 0;
  while (i + 1 < N) {  // the literal's NUL is not part of the text
    const auto lead = static_cast<uint8_t>(utf8[i]);
    char32_t c = lead;
    std::size_t extra = 0;
    if (lead >= 0x80) {
      if ((lead & 0xE0) == 0xC0) {
        c = lead & 0x1F;
        extra = 1;
      } else if ((lead & 0xF0) == 0xE0) {
        c = lead & 0x0F;
        extra = 2;
      } else {
        characterNotInCp866();
      }
    }
    for (std::size_t k = 1; k <= extra; ++k) c = (c << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    i += extra + 1;
    const int byte = cp866Byte(c);
    // A character outside the code page, or a line that would wrap into the next row, stops the build.
    if (byte < 0 || line.length == screenLineCapacity) characterNotInCp866();
    line.bytes[line.length++] = static_cast<uint8_t>(byte);
  }
  return line;
}

// "*** ORVANNE ***" at 0, 23 and "v6.1" at 0, 76 in light blue, as on the manager screen.
void writeScreenTitle(const screen::ScreenState& screen);

}  // namespace control
