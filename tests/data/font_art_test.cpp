/*
 * Checks how a text drawing of 256 glyphs, each 8 by 10 pixels, becomes a table of 2560 bytes and
 * then C++ source. Most tests start from a faultless art built in memory, change some of its
 * lines, join them to one text and hand that to the parser. The line index helpers are valid only
 * while each glyph takes 11 lines and nothing has been inserted or removed before the line sought.
 * The last tests run the built tool as a separate process and look at its exit status, its
 * diagnostics and the file it writes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/font_art.hpp"

namespace {

using screen::fontart::FontArt;
using screen::fontart::parseFontArt;

// A complete art without blank lines: glyph k's header is line 11k+1, its row r line 11k+2+r. Row r of
// glyph k draws the byte (k + r) mod 256, so every byte value turns up and misplaced rows show.
std::vector<std::string> completeArt() {
    std::vector<std::string> lines;
    char header[16];
    for (unsigned code = 0; code < 256; ++code) {
        // The longest header, "0xFF g255", takes 10 bytes with its terminator.
        std::snprintf(header, sizeof header, "0x%02X g%u", code, code);
        lines.push_back(header);
        for (unsigned row = 0; row < 10; ++row) {
            // The mask makes the sum wrap: row 3 of glyph 0xFF draws 0x02.
            const unsigned bits = (code + row) & 0xFF;
            std::string pixels;
            // The leftmost pixel is the highest bit, so 0x41 is drawn as ".#.....#".
            for (unsigned column = 0; column < 8; ++column) pixels += (bits & (0x80u >> column)) ? '#' : '.';
            lines.push_back(pixels);
        }
    }
    return lines;
}

// The last line gets its line end too, and an empty list gives an empty text.
std::string joined(const std::vector<std::string>& lines, const char* end = "\n") {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

std::size_t headerIndex(unsigned code) { return code * 11; }
std::size_t rowIndex(unsigned code, unsigned row) { return code * 11 + 1 + row; }

TEST(FontArt, ReadsEveryGlyphRowAndName) {
    // With CR LF the CR must not count as a pixel, or each row would have nine characters.
    for (const char* end : {"\n", "\r\n"}) {
        const FontArt art = parseFontArt(joined(completeArt(), end));
        ASSERT_TRUE(art.ok) << art.errorLine << ": " << art.error;
        for (unsigned code = 0; code < 256; ++code)
            for (unsigned row = 0; row < 10; ++row)
                ASSERT_EQ(art.table[code * 10 + row], (code + row) & 0xFF) << "code " << code << " row " << row;
        EXPECT_EQ(art.names[0x41], "g65");
    }
}

TEST(FontArt, CommentsAndBlankLinesBetweenGlyphsAndAnyOrder) {
    std::vector<std::string> lines = completeArt();
    // Move glyph 0x00 to the end and put comments and blank lines around glyphs.
    std::vector<std::string> first(lines.begin(), lines.begin() + 11);
    lines.erase(lines.begin(), lines.begin() + 11);
    lines.insert(lines.end(), {"", "; the blank glyph last", ""});
    lines.insert(lines.end(), first.begin(), first.end());
    lines.insert(lines.begin(), {"; a font", "", ""});
    // The last line is now row 9 of glyph 0x00, which normally draws 0x09. Finding 0xFF in
    // table[9] proves that the table is ordered by code and not by position in the text.
    lines.back() = "########";
    const FontArt art = parseFontArt(joined(lines));
    ASSERT_TRUE(art.ok) << art.errorLine << ": " << art.error;
    EXPECT_EQ(art.table[9], 0xFF);
    EXPECT_EQ(art.table[10 * 0x41], 0x41);
}

struct Fault {
    // Not only a label: the loop below compares it with "code left out" to apply a second change.
    const char* what;
    std::size_t line;  // 0-based index of the line changed or removed
    const char* replacement;  // nullptr: remove the line
    std::size_t expectedLine;  // 1-based, as reported
    const char* message;       // part of the report
};

TEST(FontArt, FaultsAreReportedWithTheirLine) {
    // The art has 2816 lines. After a removal the next line moves up, so the missing tenth row is
    // reported where the following header now stands. When the very last row is removed nothing
    // follows, and the report names the last line left, 2815.
    const std::size_t last = 256 * 11;  // lines in the complete art
    const Fault faults[] = {
        {"short row", rowIndex(0x41, 3), "..##...", rowIndex(0x41, 3) + 1, "8 characters, found 7"},
        {"long row", rowIndex(0x41, 3), "..##....#", rowIndex(0x41, 3) + 1, "8 characters, found 9"},
        {"foreign pixel", rowIndex(0x42, 0), "..#x....", rowIndex(0x42, 0) + 1, "found 'x' in column 4"},
        {"trailing blank", rowIndex(0x42, 9), "........ ", rowIndex(0x42, 9) + 1, "found 9"},
        {"nine rows then a header", rowIndex(0x10, 9), nullptr, rowIndex(0x10, 9) + 1, "glyph 0x10 has 9 rows"},
        {"blank line inside a glyph", rowIndex(0x10, 5), "", rowIndex(0x10, 5) + 1, "glyph 0x10 has 5 rows"},
        {"comment inside a glyph", rowIndex(0x10, 0), "; rows", rowIndex(0x10, 0) + 1, "glyph 0x10 has 0 rows"},
        {"eleven rows", headerIndex(0x11), "........", headerIndex(0x11) + 1, "expected a glyph header"},
        {"header without a blank", headerIndex(0x41), "0x41A", headerIndex(0x41) + 1, "expected a glyph header"},
        {"header with one digit", headerIndex(0x41), "0x4 A", headerIndex(0x41) + 1, "expected a glyph header"},
        {"header in capitals", headerIndex(0x41), "0X41 A", headerIndex(0x41) + 1, "expected a glyph header"},
        {"code twice", headerIndex(0x42), "0x41 again", headerIndex(0x42) + 1, "0x41 is already drawn at line 716"},
        {"code left out", headerIndex(0xFF), "; 0xFF", headerIndex(0xFF) + 1, "code 0xFF is not drawn"},
        {"file ends inside a glyph", rowIndex(0xFF, 9), nullptr, last - 1, "glyph 0xFF has 9 rows at the end"},
    };
    for (const Fault& fault : faults) {
        // Each fault starts from a fresh art, so exactly one fault is tried at a time.
        std::vector<std::string> lines = completeArt();
        // The pointer decides, not the text: an empty replacement is a blank line, while nullptr
        // removes the line.
        if (fault.replacement) {
            lines[fault.line] = fault.replacement;
        } else {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(fault.line));
        }
        // The header has become a comment, so its ten rows must go as well. Otherwise the parser
        // would stop at the first of them, expecting a header, and never get to the check for
        // missing codes.
        if (std::string(fault.what) == "code left out")
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(rowIndex(0xFF, 0)), lines.end());
        const FontArt art = parseFontArt(joined(lines));
        EXPECT_FALSE(art.ok) << fault.what;
        EXPECT_EQ(art.errorLine, fault.expectedLine) << fault.what << ": " << art.error;
        EXPECT_NE(art.error.find(fault.message), std::string::npos) << fault.what << ": " << art.error;
    }
}

TEST(FontArt, EmptyArtLacksTheFirstCode) {
    const FontArt art = parseFontArt("");
    EXPECT_FALSE(art.ok);
    EXPECT_NE(art.error.find("code 0x00 is not drawn"), std::string::npos) << art.error;
}

// Reads back the byte values of a generated table source, comments stripped.
std::vector<unsigned> tableBytes(const std::string& source) {
    std::vector<unsigned> bytes;
    // Reading starts behind the opening braces of the initializer, which the source must contain;
    // hexadecimal numbers before it are not taken for table bytes.
    std::istringstream lines(source.substr(source.find("= {{") + 4));
    std::string line;
    while (std::getline(lines, line)) {
        // Comments are cut off first because a glyph's name is free text and may itself contain
        // "0x".
        line = line.substr(0, line.find("//"));
        std::size_t at = 0;
        while ((at = line.find("0x", at)) != std::string::npos) {
            // Each byte must be written with exactly two digits: two are read, and the search goes
            // on four characters after the "0x".
            bytes.push_back(static_cast<unsigned>(std::stoul(line.substr(at + 2, 2), nullptr, 16)));
            at += 4;
        }
    }
    return bytes;
}

// tableBytes reads the source line by line and does not join lines as a compiler does, so it would
// still find all bytes after a comment that ends in a backslash. That is why the backslash has its
// own check at the end.
TEST(FontArt, TableSourceHoldsEveryByteInOrder) {
    std::vector<std::string> lines = completeArt();
    lines[headerIndex(0x5C)] = "0x5C ends in a backslash \\";
    const FontArt art = parseFontArt(joined(lines));
    ASSERT_TRUE(art.ok) << art.error;
    const std::string source = screen::fontart::fontTableSource(art, "font.txt");
    const std::vector<unsigned> bytes = tableBytes(source);
    ASSERT_EQ(bytes.size(), 2560u);
    for (std::size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], art.table[i]) << "byte " << i;
    EXPECT_NE(source.find("const std::array<uint8_t, 2560> ProgramFont"), std::string::npos);
    // A backslash at the end of a comment would swallow the next glyph's line.
    EXPECT_EQ(source.find("\\\n"), std::string::npos);
}

// The build runs the tool on the art; a fault must stop the build and name the file and line.
class FontTool : public testing::Test {
protected:
    // The test's name is part of the path, so tests of this fixture that run at the same time do
    // not share files.
    std::filesystem::path dir = std::filesystem::path(testing::TempDir()) /
                                ("font_tool_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Runs the tool on the given art and replaces diagnostics with what it wrote to stderr. The
    // result is the raw status of std::system, whose coding depends on the platform, so callers
    // compare it only with 0.
    int run(const std::string& art, std::string& diagnostics) {
        const auto artPath = dir / "art.txt";
        // The temporary stream is closed at the end of this statement, so the art is completely
        // written before the tool starts.
        std::ofstream(artPath, std::ios::binary) << art;
        const std::string command = std::string(ORVANNE_MAKE_FONT_TABLE) + " '" + artPath.string() + "' '" +
                                    (dir / "table.cpp").string() + "' 2> '" + (dir / "stderr.txt").string() + "'";
        const int status = std::system(command.c_str());
        std::ifstream err(dir / "stderr.txt");
        std::ostringstream text;
        text << err.rdbuf();
        diagnostics = text.str();
        return status;
    }
};

TEST_F(FontTool, BadArtFailsWithFileAndLine) {
    std::vector<std::string> lines = completeArt();
    lines[rowIndex(0x30, 2)] = "..#o....";
    std::string diagnostics;
    EXPECT_NE(run(joined(lines), diagnostics), 0);
    EXPECT_NE(diagnostics.find("art.txt:" + std::to_string(rowIndex(0x30, 2) + 1) + ": error: "), std::string::npos)
        << diagnostics;
    // No output may remain after a fault, or a later build step could pick up a table that does
    // not match the art.
    EXPECT_FALSE(std::filesystem::exists(dir / "table.cpp"));
}

TEST_F(FontTool, GoodArtWritesTheTableSource) {
    const std::string text = joined(completeArt());
    std::string diagnostics;
    ASSERT_EQ(run(text, diagnostics), 0) << diagnostics;
    std::ifstream written(dir / "table.cpp", std::ios::binary);
    std::ostringstream source;
    source << written.rdbuf();
    // The source names data/program_font.txt although the tool read art.txt from the test's
    // directory, so its text does not depend on the path given. The comparison covers every byte,
    // comments included.
    EXPECT_EQ(source.str(), screen::fontart::fontTableSource(parseFontArt(text), "data/program_font.txt"));
}

}  // namespace
