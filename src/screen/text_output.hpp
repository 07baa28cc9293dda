#pragma once
// Text on the program's two screens. The graphics screen (640x480, 16 colours) shows an 80x48 grid of the
// program's 8x10 glyphs; the 80x25 colour text screen carries the start-up report and the final messages. The
// same operations work on both: in the text screen through the video BIOS and the cells at B800, with
// text-mode attributes.
//
// Texts are CP866 bytes. A text's length is the number of characters written (the DOS program passed it as
// a count). The teletype operations write at the BIOS text cursor and move it; writeText leaves it alone.

#include <cstdint>
#include <span>
#include <string_view>

#include "screen/screen_state.hpp"

namespace screen {

// The full block, which the cell marker, the cursor bar and the progress bars draw.
constexpr uint8_t characterFullBlock = 0xDB;
constexpr uint8_t characterLightShade = 0xB0;
constexpr uint8_t characterDollar = '$';

inline std::span<const uint8_t> textBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Video mode 12h (clearing the screen to black) with the program's font for its text; mode 3 (clearing it to
// blanks in light grey).
void enterGraphicsScreen(const ScreenState& screen);
void enterTextScreen(const ScreenState& screen);

// The characters from cell (row, column) on, wrapping to column 0 of the next row after column 79; 7, 8, 10
// and 13 act as bell, backspace, line feed (one row down, same column) and carriage return. Attribute bits
// 0..3 are the colour, bit 7 XOR drawing (graphics screen). The mouse pointer is hidden during the write.
void writeText(const ScreenState& screen, uint8_t row, uint8_t column, uint8_t attribute,
               std::span<const uint8_t> text);
inline void writeText(const ScreenState& screen, uint8_t row, uint8_t column, uint8_t attribute,
                      std::string_view text) {
  writeText(screen, row, column, attribute, textBytes(text));
}

// writeText for a line of a message that stands while the program waits for the user (a refusal, a file error,
// the mark limit, a question): the host hears of the line too, for a user who does not see the screen.
void writeMessageLine(const ScreenState& screen, uint8_t row, uint8_t column, uint8_t attribute,
                      std::span<const uint8_t> text);
inline void writeMessageLine(const ScreenState& screen, uint8_t row, uint8_t column, uint8_t attribute,
                             std::string_view text) {
  writeMessageLine(screen, row, column, attribute, textBytes(text));
}

enum class TeletypeColour : uint8_t { grey = 7, yellow = 14 };

// One character at the text cursor in the colour, the cursor moving on (to the next row after column 79);
// 7, 8, 10 and 13 act on the cursor.
void teletypeChar(const ScreenState& screen, uint8_t character, TeletypeColour colour = TeletypeColour::grey);
// The characters of the text, teletyped in yellow.
void teletypeText(const ScreenState& screen, std::span<const uint8_t> text);

// Moves the text cursor to (row, column), then teletypes the text in light grey up to, not including, its
// first "$" (the whole text when it holds none). The second entry starts at the cursor where it is.
void printDollarText(const ScreenState& screen, uint8_t row, uint8_t column, std::span<const uint8_t> text);
void printDollarText(const ScreenState& screen, std::span<const uint8_t> text);
inline void printDollarText(const ScreenState& screen, uint8_t row, uint8_t column, std::string_view text) {
  printDollarText(screen, row, column, textBytes(text));
}
inline void printDollarText(const ScreenState& screen, std::string_view text) {
  printDollarText(screen, textBytes(text));
}

// XORs a white full block onto the cell at the text cursor (a second call restores it); the cursor stays.
void drawXorBlock(const ScreenState& screen);

// Text screen: the cursor to 0,0 and 2000 blanks in light grey from there.
void clearTextScreen(const ScreenState& screen);
// Text screen: the cursor to row 25, below the last row, where it is not seen.
void parkTextCursor(const ScreenState& screen);
// Text screen: the attribute byte of `count` cells from (row, column) on, row after row, characters kept; the
// cells past the end of the screen are left alone.
void setTextAttributes(const ScreenState& screen, uint8_t row, uint8_t column, uint16_t count, uint8_t attribute);

}  // namespace screen
