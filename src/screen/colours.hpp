#pragma once
// The attributes the screens write with. In the graphics screen bits 0..3 are the colour and bit 7 asks for
// XOR drawing; in the text screen the same numbers are text-mode attributes (black background).

#include <cstdint>

namespace screen {

constexpr uint8_t colourBlack = 0;
constexpr uint8_t colourBlue = 1;        // the caption of the live input trace
constexpr uint8_t colourRed = 4;
constexpr uint8_t colourGrey = 7;        // labels, and spaces that erase
constexpr uint8_t colourLightBlue = 9;   // titles and the version
constexpr uint8_t colourLightGreen = 10;
constexpr uint8_t colourLightCyan = 11;
constexpr uint8_t colourLightRed = 12;   // questions, warnings, errors
constexpr uint8_t colourYellow = 14;     // key hints, the remark being edited
constexpr uint8_t colourWhite = 15;      // values and highlights

constexpr uint8_t attributeColourMask = 0x0F;
constexpr uint8_t attributeXor = 0x80;
// Inverts every glyph pixel it covers: the cell marker and the cursor bar.
constexpr uint8_t attributeXorWhite = attributeXor | colourWhite;

}  // namespace screen
