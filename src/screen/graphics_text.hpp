#pragma once
// Text in the graphics screen: the program's 8x10 glyphs drawn into video memory on a grid of 80 columns by 48
// rows. The cell at row r, column c covers pixels x 8c..8c+7, y 10r..10r+9, so its pixel row i is the byte
// 800r + 80i + c of each plane.

#include <cstdint>
#include <span>

#include "platform/video/video_bios.hpp"
#include "screen/screen_state.hpp"

namespace screen {

constexpr uint8_t gridColumns = 80;
constexpr uint8_t gridRows = 48;
constexpr uint8_t glyphHeight = 10;

constexpr uint8_t characterBell = 0x07;
constexpr uint8_t characterBackspace = 0x08;
constexpr uint8_t characterLineFeed = 0x0A;
constexpr uint8_t characterReturn = 0x0D;

// Draws the characters one after another from cell `at`, continuing at column 0 of the next row after
// column 79; bell, backspace, line feed and carriage return act on the position instead of drawing. Without
// attribute bit 7 the whole cell is painted (glyph pixels in the colour, the rest black); with it only the
// glyph pixels change, XORed with the colour. Returns the position after the last character. Interrupts are
// off while the registers are set for the drawing.
platform::CursorPosition drawGraphicsText(const ScreenState& screen, platform::CursorPosition at, uint8_t attribute,
                                          std::span<const uint8_t> text);

}  // namespace screen
