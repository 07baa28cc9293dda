#pragma once

// Reading the font's text art (data/program_font.txt) into the binary glyph table. Used by the build tool
// that writes the table's source, and by the tests that check the table against the art.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace screen::fontart {

inline constexpr std::size_t glyphCount = 256;
inline constexpr std::size_t glyphRows = 10;
inline constexpr std::size_t glyphColumns = 8;
inline constexpr std::size_t tableBytes = glyphCount * glyphRows;

struct FontArt {
    bool ok = false;
    std::array<uint8_t, tableBytes> table{};   // glyph k at bytes 10k..10k+9, bit 7 the leftmost pixel
    std::array<std::string, glyphCount> names;  // the text after the code on each header line
    std::size_t errorLine = 0;                  // 1-based line of the first fault, when not ok
    std::string error;
};

// Parses the whole art. Strict: every code 0x00..0xFF exactly once, each followed by exactly ten rows of
// exactly eight '#' or '.'; blank lines and lines starting with ';' only between glyphs. The first fault
// stops the parse and is reported with its line.
FontArt parseFontArt(std::string_view text);

// The C++ source that defines screen::ProgramFont from a parsed art, one commented line per glyph.
std::string fontTableSource(const FontArt& art, std::string_view artName);

}  // namespace screen::fontart
