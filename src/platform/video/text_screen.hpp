#pragma once
// The 80x25 colour text screen as it lies in conventional memory at B800:0000: 2000 cells of a character
// byte followed by an attribute byte (bits 0..3 foreground, 4..6 background, 7 blink), row after row.

#include <array>
#include <cstdint>
#include <string>

#include "platform/machine/conventional_memory.hpp"

namespace platform {

constexpr uint32_t textBufferPhysical = 0xB8000;
constexpr uint32_t textBufferBytes = 0x8000;  // the 32 KiB the colour text modes occupy
constexpr uint8_t textColumns = 80;
constexpr uint8_t textRows = 25;
constexpr uint16_t textCells = static_cast<uint16_t>(textColumns * textRows);
constexpr uint8_t blankCharacter = 0x20;
constexpr uint8_t blankAttribute = 0x07;  // light grey on black

// Physical address of the cell's character byte (its attribute follows it); the cell must be on the screen.
constexpr uint32_t textCellAddress(uint8_t row, uint8_t column) {
  return textBufferPhysical + 2u * (static_cast<uint32_t>(row) * textColumns + column);
}

// Every cell of the text buffer to a blank in attribute 7.
void clearTextBuffer(ConventionalMemory& memory);
// Moves rows 1..24 up by one and blanks row 24 in attribute 7.
void scrollTextUp(ConventionalMemory& memory);

// The character bytes of the 25 rows, 80 each, trailing blanks kept (CP866; the host trims and decodes them).
std::array<std::string, textRows> readTextScreen(const ConventionalMemory& memory);

}  // namespace platform
