#pragma once

#include <array>
#include <cstdint>

namespace screen {

// The program's 8x10 font in the CP866 layout: glyph k at bytes 10k..10k+9, byte i is pixel row i from
// the top, bit 7 the leftmost pixel. Made at build time from data/program_font.txt.
extern const std::array<uint8_t, 2560> ProgramFont;

}  // namespace screen
