/*
 * Turns a text drawing of 256 glyphs into a packed table with one byte per pixel row, and prints
 * that table as C++ source. The parser makes one pass over the lines in two states: between glyphs
 * it takes fillers or a header, and after a header it takes ten pixel rows. Every fault returns
 * through one helper, so a result is either complete with ok set, or blank apart from its error.
 * The source writer does not look at ok, so a caller has to test it first.
 */
#include "data/font_art.hpp"

#include <cstdio>
#include <optional>

namespace screen::fontart {
namespace {

// Takes both letter cases. The result is optional because 0 is a digit and could not also mean
// failure.
std::optional<int> hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

// A header is "0xNN" alone or followed by one blank and a name.
std::optional<std::size_t> headerCode(std::string_view line) {
    if (line.size() < 4 || line[0] != '0' || line[1] != 'x') return std::nullopt;
    const auto high = hexDigit(line[2]);
    const auto low = hexDigit(line[3]);
    if (!high || !low) return std::nullopt;
    // "0x41 A" gives 4 * 16 + 1 = 65, while "0x41A" is refused here because its fifth character is
    // not a blank.
    if (line.size() > 4 && line[4] != ' ') return std::nullopt;
    return static_cast<std::size_t>(*high * 16 + *low);
}

bool isFiller(std::string_view line) { return line.empty() || line.front() == ';'; }

std::string codeText(std::size_t code) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02zX", code);
    return text;
}

// Starts from a fresh FontArt, so ok stays false and glyphs already read are not handed out.
FontArt failure(std::size_t line, std::string message) {
    FontArt art;
    art.errorLine = line;
    art.error = std::move(message);
    return art;
}

}  // namespace

FontArt parseFontArt(std::string_view text) {
    FontArt art;
    std::array<std::size_t, glyphCount> drawnAt{};  // header line of each code, 0 while not drawn
    std::optional<std::size_t> glyph;               // the code whose rows are being read
    std::size_t rowsRead = 0;
    std::size_t lineNumber = 0;

    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Steps past the line feed. A line feed at the very end leaves start at text.size(), so it
        // adds no empty last line to the count.
        start = end + 1;
        ++lineNumber;
        // A checkout with CR LF line ends draws the same glyphs.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        if (!glyph) {
            if (isFiller(line)) continue;
            const auto code = headerCode(line);
            if (!code) return failure(lineNumber, "expected a glyph header \"0xNN name\", found \"" +
                                                      std::string(line) + "\"");
            // Lines count from 1, which leaves 0 free to mean a code not drawn yet.
            if (drawnAt[*code] != 0)
                return failure(lineNumber, "code " + codeText(*code) + " is already drawn at line " +
                                               std::to_string(drawnAt[*code]));
            drawnAt[*code] = lineNumber;
            art.names[*code] = line.size() > 5 ? std::string(line.substr(5)) : std::string();
            glyph = *code;
            rowsRead = 0;
            continue;
        }

        // Tested before the width, so a glyph cut short is reported by its row count and not as a
        // malformed pixel row.
        if (isFiller(line) || headerCode(line))
            return failure(lineNumber, "glyph " + codeText(*glyph) + " has " + std::to_string(rowsRead) +
                                           " rows; a glyph has 10");
        if (line.size() != glyphColumns)
            return failure(lineNumber, "a pixel row has 8 characters, found " + std::to_string(line.size()));
        uint8_t bits = 0;
        for (std::size_t column = 0; column < glyphColumns; ++column) {
            const char pixel = line[column];
            if (pixel != '#' && pixel != '.')
                return failure(lineNumber, "a pixel is '#' or '.', found '" + std::string(1, pixel) +
                                               "' in column " + std::to_string(column + 1));
            // Column 0 sets 0x80 and column 7 sets 0x01, so "#..#...." gives 0x80 | 0x10 = 0x90.
            if (pixel == '#') bits = static_cast<uint8_t>(bits | (0x80u >> column));
        }
        // Row 3 of glyph 0x41 goes to byte 65 * 10 + 3 = 653.
        art.table[*glyph * glyphRows + rowsRead] = bits;
        if (++rowsRead == glyphRows) glyph.reset();
    }

    if (glyph)
        return failure(lineNumber, "glyph " + codeText(*glyph) + " has " + std::to_string(rowsRead) +
                                       " rows at the end of the file; a glyph has 10");
    // Glyphs may come in any order, so a missing code shows only after the whole text. The line
    // reported is the last one read, or 0 for an empty text.
    for (std::size_t code = 0; code < glyphCount; ++code)
        if (drawnAt[code] == 0) return failure(lineNumber, "code " + codeText(code) + " is not drawn");
    art.ok = true;
    return art;
}

std::string fontTableSource(const FontArt& art, std::string_view artName) {
    std::string source;
    source += "// Made from " + std::string(artName) + " at build time; edit the art, not this file.\n";
    source += "#include \"data/program_font.hpp\"\n\n";
    source += "namespace screen {\n\nconst std::array<uint8_t, 2560> ProgramFont = {{\n";
    for (std::size_t code = 0; code < glyphCount; ++code) {
        source += "   ";
        for (std::size_t row = 0; row < glyphRows; ++row) {
            char byte[8];
            std::snprintf(byte, sizeof byte, " 0x%02X,", art.table[code * glyphRows + row]);
            source += byte;
        }
        // A name ending in a backslash would splice the next line into the comment.
        std::string name = art.names[code];
        for (char& c : name)
            if (c == '\\') c = '/';
        source += "  // " + codeText(code) + (name.empty() ? "" : " " + name) + "\n";
    }
    source += "}};\n\n}  // namespace screen\n";
    return source;
}

}  // namespace screen::fontart
