/*
 * Blanks, scrolls and reads the text screen directly in conventional memory, at fixed addresses
 * from B8000 whatever the CRT controller's start address.
 */
#include "platform/video/text_screen.hpp"

#include <cstring>

namespace platform {

namespace {
constexpr uint32_t rowBytes = 2u * textColumns;

void blankCells(ConventionalMemory& memory, uint32_t physical, uint32_t cells) {
  for (uint32_t i = 0; i < cells; ++i) {
    memory.write8(physical + 2 * i, blankCharacter);
    memory.write8(physical + 2 * i + 1, blankAttribute);
  }
}
}  // namespace

// Covers all 0x4000 cells, not just the 2000 of one screen, so a moved start address also finds
// blanks.
void clearTextBuffer(ConventionalMemory& memory) { blankCells(memory, textBufferPhysical, textBufferBytes / 2); }

void scrollTextUp(ConventionalMemory& memory) {
  auto screen = memory.bytes(textBufferPhysical, static_cast<size_t>(rowBytes) * textRows);
  // memmove, because source and destination overlap; the 24 rows make 3840 bytes. Row 24 is
  // blanked only afterwards, as it is the source of row 23.
  std::memmove(screen.data(), screen.data() + rowBytes, static_cast<size_t>(rowBytes) * (textRows - 1));
  blankCells(memory, textCellAddress(textRows - 1, 0), textColumns);
}

std::array<std::string, textRows> readTextScreen(const ConventionalMemory& memory) {
  std::array<std::string, textRows> rows;
  for (uint8_t row = 0; row < textRows; ++row) {
    rows[row].resize(textColumns);
    for (uint8_t column = 0; column < textColumns; ++column) {
      rows[row][column] = static_cast<char>(memory.read8(textCellAddress(row, column)));
    }
  }
  return rows;
}

}  // namespace platform
