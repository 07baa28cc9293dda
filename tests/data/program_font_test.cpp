#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "data/font_art.hpp"
#include "data/program_font.hpp"

namespace {

using Glyph = std::array<uint8_t, 10>;

Glyph glyph(unsigned code) {
    Glyph rows{};
    for (unsigned row = 0; row < 10; ++row) rows[row] = screen::ProgramFont[code * 10 + row];
    return rows;
}

bool pixel(const Glyph& g, int row, int column) { return (g[row] >> (7 - column)) & 1u; }

std::string hexRows(const Glyph& g) {
    std::string text;
    char byte[4];
    for (uint8_t b : g) {
        std::snprintf(byte, sizeof byte, "%02X ", b);
        text += byte;
    }
    return text;
}

struct TellingGlyph {
    unsigned code;
    const char* what;
    Glyph rows;
};

const TellingGlyph tellingGlyphs[] = {
    {0x41, "Latin capital A", {0x00, 0x38, 0x6C, 0xC6, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0x00}},
    {0x80, "Cyrillic capital A", {0x00, 0x3E, 0x66, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00}},
    {0xA0, "Cyrillic small a", {0x00, 0x00, 0x00, 0x7C, 0x06, 0x7E, 0xC6, 0xC6, 0x7E, 0x00}},
    {0x18, "arrow up", {0x00, 0x18, 0x3C, 0x7E, 0x18, 0x18, 0x18, 0x18, 0x18, 0x00}},
    {0x19, "arrow down", {0x00, 0x18, 0x18, 0x18, 0x18, 0x18, 0x7E, 0x3C, 0x18, 0x00}},
    {0xB3, "single vertical line", {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18}},
    {0xBA, "double vertical line", {0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36}},
    {0xC4, "single horizontal line", {0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}},
    {0xCD, "double horizontal line", {0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}},
    {0xC9, "double top-left corner", {0x00, 0x00, 0x00, 0x07, 0x0C, 0x19, 0x33, 0x36, 0x36, 0x36}},
    {0xDB, "full block", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {0x20, "space", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
};

TEST(ProgramFont, TellingGlyphsAreExact) {
    for (const TellingGlyph& telling : tellingGlyphs)
        EXPECT_EQ(hexRows(glyph(telling.code)), hexRows(telling.rows))
            << "code 0x" << std::hex << telling.code << " (" << telling.what << ")";
}

TEST(ProgramFont, TableIsTheCommittedArt) {
    std::ifstream file(ORVANNE_FONT_ART, std::ios::binary);
    ASSERT_TRUE(file) << ORVANNE_FONT_ART;
    std::ostringstream text;
    text << file.rdbuf();
    const auto art = screen::fontart::parseFontArt(text.str());
    ASSERT_TRUE(art.ok) << art.errorLine << ": " << art.error;
    EXPECT_TRUE(art.table == screen::ProgramFont);
}

// Codes that hold text: letters, digits and signs keep rows 0 and 9 clear so adjacent text rows never
// touch, and each draws something.
std::vector<unsigned> textCodes() {
    std::vector<unsigned> codes;
    for (unsigned c = 0x21; c <= 0x7E; ++c) codes.push_back(c);
    for (unsigned c = 0x80; c <= 0xAF; ++c) codes.push_back(c);
    for (unsigned c = 0xE0; c <= 0xF1; ++c) codes.push_back(c);
    return codes;
}

TEST(ProgramFont, TextGlyphsKeepTheOuterRowsClear) {
    for (unsigned code : textCodes()) {
        const Glyph g = glyph(code);
        EXPECT_EQ(g[0], 0) << "code 0x" << std::hex << code;
        EXPECT_EQ(g[9], 0) << "code 0x" << std::hex << code;
        EXPECT_NE(hexRows(g), hexRows(Glyph{})) << "code 0x" << std::hex << code << " draws nothing";
    }
}

// Letters of the two alphabets that look alike share a drawing; every other pair of text glyphs must
// differ, or a reader could not tell them apart.
TEST(ProgramFont, TextGlyphsAreDistinctExceptLookalikes) {
    const std::set<std::pair<unsigned, unsigned>> lookalikes = {
        {0x42, 0x82}, {0x45, 0x85}, {0x48, 0x8D}, {0x4D, 0x8C}, {0x4F, 0x8E}, {0x50, 0x90},
        {0x43, 0x91}, {0x54, 0x92}, {0x58, 0x95}, {0x61, 0xA0}, {0x65, 0xA5}, {0x6F, 0xAE},
        {0x70, 0xE0}, {0x63, 0xE1}, {0x79, 0xE3}, {0x78, 0xE5},
    };
    const std::vector<unsigned> codes = textCodes();
    for (std::size_t i = 0; i < codes.size(); ++i)
        for (std::size_t j = i + 1; j < codes.size(); ++j) {
            const bool same = glyph(codes[i]) == glyph(codes[j]);
            EXPECT_EQ(same, lookalikes.count({codes[i], codes[j]}) == 1)
                << std::hex << "0x" << codes[i] << " and 0x" << codes[j];
        }
}

// The arms of each line-drawing character: 0 none, 1 single, 2 double.
struct BoxGlyph {
    unsigned code;
    int up, down, left, right;
};

const BoxGlyph boxGlyphs[] = {
    {0xB3, 1, 1, 0, 0}, {0xB4, 1, 1, 1, 0}, {0xB5, 1, 1, 2, 0}, {0xB6, 2, 2, 1, 0}, {0xB7, 0, 2, 1, 0},
    {0xB8, 0, 1, 2, 0}, {0xB9, 2, 2, 2, 0}, {0xBA, 2, 2, 0, 0}, {0xBB, 0, 2, 2, 0}, {0xBC, 2, 0, 2, 0},
    {0xBD, 2, 0, 1, 0}, {0xBE, 1, 0, 2, 0}, {0xBF, 0, 1, 1, 0}, {0xC0, 1, 0, 0, 1}, {0xC1, 1, 0, 1, 1},
    {0xC2, 0, 1, 1, 1}, {0xC3, 1, 1, 0, 1}, {0xC4, 0, 0, 1, 1}, {0xC5, 1, 1, 1, 1}, {0xC6, 1, 1, 0, 2},
    {0xC7, 2, 2, 0, 1}, {0xC8, 2, 0, 0, 2}, {0xC9, 0, 2, 0, 2}, {0xCA, 2, 0, 2, 2}, {0xCB, 0, 2, 2, 2},
    {0xCC, 2, 2, 0, 2}, {0xCD, 0, 0, 2, 2}, {0xCE, 2, 2, 2, 2}, {0xCF, 1, 0, 2, 2}, {0xD0, 2, 0, 1, 1},
    {0xD1, 0, 1, 2, 2}, {0xD2, 0, 2, 1, 1}, {0xD3, 2, 0, 0, 1}, {0xD4, 1, 0, 0, 2}, {0xD5, 0, 1, 0, 2},
    {0xD6, 0, 2, 0, 1}, {0xD7, 2, 2, 1, 1}, {0xD8, 1, 1, 2, 2}, {0xD9, 1, 0, 1, 0}, {0xDA, 0, 1, 0, 1},
};

// What a line leaves on the cell's edge: a vertical arm on row 0 or 9 (single in columns 3-4, double in
// columns 2, 3, 5, 6), a horizontal arm on column 0 or 7 (single in row 5, double in rows 3 and 5).
uint8_t verticalEdge(int arm) { return arm == 0 ? 0x00 : arm == 1 ? 0x18 : 0x36; }
uint16_t horizontalEdge(int arm) { return arm == 0 ? 0 : arm == 1 ? 1u << 5 : (1u << 3) | (1u << 5); }

uint16_t columnBits(const Glyph& g, int column) {
    uint16_t bits = 0;
    for (int row = 0; row < 10; ++row)
        if (pixel(g, row, column)) bits = static_cast<uint16_t>(bits | (1u << row));
    return bits;
}

// The inner curve of the rounded corners that open to the right grazes the right edge one row past the
// inner line: row 6 of the top-left corner, row 2 of the bottom-left one.
uint16_t rightEdgeGraze(unsigned code) { return code == 0xC9 ? 1u << 6 : code == 0xC8 ? 1u << 2 : 0; }

TEST(ProgramFont, LineDrawingMeetsTheNeighbouringCells) {
    for (const BoxGlyph& box : boxGlyphs) {
        const Glyph g = glyph(box.code);
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << box.code << ": " << hexRows(g));
        EXPECT_EQ(g[0], verticalEdge(box.up));
        EXPECT_EQ(g[9], verticalEdge(box.down));
        EXPECT_EQ(columnBits(g, 0), horizontalEdge(box.left));
        EXPECT_EQ(columnBits(g, 7), horizontalEdge(box.right) | rightEdgeGraze(box.code));
    }
}

// Every stroke of a line-drawing character runs from one edge of the cell to another: no stray pixels,
// no line that stops short inside the cell.
TEST(ProgramFont, LineDrawingStrokesRunEdgeToEdge) {
    for (const BoxGlyph& box : boxGlyphs) {
        const Glyph g = glyph(box.code);
        std::array<std::array<bool, 8>, 10> seen{};
        for (int row = 0; row < 10; ++row)
            for (int column = 0; column < 8; ++column) {
                if (!pixel(g, row, column) || seen[row][column]) continue;
                // Flood the stroke (8-connected) and note which sides of the cell it touches.
                std::set<char> sides;
                std::vector<std::pair<int, int>> stack{{row, column}};
                seen[row][column] = true;
                while (!stack.empty()) {
                    const auto [r, c] = stack.back();
                    stack.pop_back();
                    if (r == 0) sides.insert('t');
                    if (r == 9) sides.insert('b');
                    if (c == 0) sides.insert('l');
                    if (c == 7) sides.insert('r');
                    for (int dr = -1; dr <= 1; ++dr)
                        for (int dc = -1; dc <= 1; ++dc) {
                            const int nr = r + dr, nc = c + dc;
                            if (nr < 0 || nr > 9 || nc < 0 || nc > 7 || seen[nr][nc] || !pixel(g, nr, nc)) continue;
                            seen[nr][nc] = true;
                            stack.emplace_back(nr, nc);
                        }
                }
                EXPECT_GE(sides.size(), 2u) << "code 0x" << std::hex << box.code << ", stroke at row " << std::dec
                                            << row << " column " << column << ": " << hexRows(g);
            }
    }
}

TEST(ProgramFont, ShadesAndBlocksFillTheirShare) {
    struct Block {
        unsigned code;
        int setPixels;  // of the 80 in a cell
    };
    for (const Block& block : {Block{0xB0, 20}, Block{0xB1, 40}, Block{0xB2, 60}, Block{0xDB, 80},
                               Block{0xDC, 40}, Block{0xDD, 40}, Block{0xDE, 40}, Block{0xDF, 40}}) {
        const Glyph g = glyph(block.code);
        int count = 0;
        for (int row = 0; row < 10; ++row)
            for (int column = 0; column < 8; ++column) count += pixel(g, row, column);
        EXPECT_EQ(count, block.setPixels) << "code 0x" << std::hex << block.code;
    }
    // Half blocks take the half they name, and the shades tile: rows 0 and 9 differ, so a column of
    // shaded cells continues the pattern across text rows.
    EXPECT_EQ(hexRows(glyph(0xDC)), "00 00 00 00 00 FF FF FF FF FF ");
    EXPECT_EQ(hexRows(glyph(0xDF)), "FF FF FF FF FF 00 00 00 00 00 ");
    EXPECT_EQ(hexRows(glyph(0xDD)), "F0 F0 F0 F0 F0 F0 F0 F0 F0 F0 ");
    EXPECT_EQ(hexRows(glyph(0xDE)), "0F 0F 0F 0F 0F 0F 0F 0F 0F 0F ");
    for (unsigned shade : {0xB0u, 0xB1u, 0xB2u}) {
        const Glyph g = glyph(shade);
        EXPECT_NE(g[0], g[9]) << "code 0x" << std::hex << shade;
        for (int row = 2; row < 10; ++row) EXPECT_EQ(g[row], g[row - 2]) << "code 0x" << std::hex << shade;
    }
}

uint8_t mirrored(uint8_t row) {
    uint8_t out = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (row & (1u << bit)) out = static_cast<uint8_t>(out | (0x80u >> bit));
    return out;
}

std::vector<int> setRows(const Glyph& g) {
    std::vector<int> rows;
    for (int row = 0; row < 10; ++row)
        if (g[row] != 0) rows.push_back(row);
    return rows;
}

// 0xF2..0xF7 hold mathematical signs where the Russian code page has Ukrainian and Belarusian letters.
TEST(ProgramFont, SignsReplaceTheCodePageLettersAtF2) {
    const Glyph greaterEqual = glyph(0xF2), lessEqual = glyph(0xF3);
    // Greater-or-equal is less-or-equal seen in a mirror, both resting on a bar that is not part of a
    // letter's bowl.
    for (int row = 0; row < 10; ++row) EXPECT_EQ(lessEqual[row], mirrored(greaterEqual[row])) << "row " << row;
    const int bar = setRows(greaterEqual).back();
    EXPECT_EQ(greaterEqual[bar], 0x7E);
    EXPECT_EQ(greaterEqual[bar - 1], 0x00);
    EXPECT_TRUE(pixel(greaterEqual, 1, 1) && pixel(greaterEqual, 3, 6)) << "the chevron points right";

    // The two halves of the integral sign join when stacked in one column.
    EXPECT_NE(glyph(0xF4)[9], 0);
    EXPECT_EQ(glyph(0xF4)[9], glyph(0xF5)[0]);
    EXPECT_EQ(glyph(0xF4)[0], 0);
    EXPECT_EQ(glyph(0xF5)[9], 0);

    // Division: the minus sign with a dot above and below.
    const Glyph minus = glyph(0x2D), division = glyph(0xF6);
    const int minusRow = setRows(minus).front();
    EXPECT_EQ(division[minusRow], minus[minusRow]);
    EXPECT_EQ(setRows(division).size(), 3u);
    EXPECT_LT(setRows(division).front(), minusRow);
    EXPECT_GT(setRows(division).back(), minusRow);

    // Almost-equal: the same wave twice, not two straight bars.
    const std::vector<int> waves = setRows(glyph(0xF7));
    ASSERT_EQ(waves.size(), 4u);
    EXPECT_EQ(glyph(0xF7)[waves[0]], glyph(0xF7)[waves[2]]);
    EXPECT_EQ(glyph(0xF7)[waves[1]], glyph(0xF7)[waves[3]]);
    EXPECT_NE(glyph(0xF7)[waves[0]], glyph(0xF7)[waves[1]]);
}

TEST(ProgramFont, SignsFromF8ToFF) {
    // The degree sign sits high; the middle dot is a smaller bullet, both on the text's middle rows.
    for (int row = 5; row < 10; ++row) EXPECT_EQ(glyph(0xF8)[row], 0);
    const Glyph bullet = glyph(0xF9), dot = glyph(0xFA);
    int bulletPixels = 0, dotPixels = 0;
    for (int row = 0; row < 10; ++row) {
        EXPECT_EQ(dot[row] & ~bullet[row], 0) << "row " << row;
        bulletPixels += std::popcount(bullet[row]);
        dotPixels += std::popcount(dot[row]);
    }
    EXPECT_GT(dotPixels, 0);
    EXPECT_LT(dotPixels, bulletPixels);
    // The small filled square is a solid square inside the cell.
    const std::vector<int> squareRows = setRows(glyph(0xFE));
    ASSERT_FALSE(squareRows.empty());
    const uint8_t squareRow = glyph(0xFE)[squareRows.front()];
    for (int row = squareRows.front(); row <= squareRows.back(); ++row) EXPECT_EQ(glyph(0xFE)[row], squareRow);
    EXPECT_EQ(static_cast<int>(squareRows.size()), std::popcount(squareRow));
    // The no-break space shows as a space.
    EXPECT_TRUE(glyph(0xFF) == glyph(0x20));
    EXPECT_NE(hexRows(glyph(0xFB)), hexRows(Glyph{}));
    EXPECT_NE(hexRows(glyph(0xFC)), hexRows(Glyph{}));
    EXPECT_NE(hexRows(glyph(0xFD)), hexRows(Glyph{}));
}

TEST(ProgramFont, SymbolGlyphsBelowTheSpace) {
    // Code 0 is blank; every other control code shows its symbol.
    EXPECT_TRUE(glyph(0x00) == glyph(0x20));
    for (unsigned code = 0x01; code < 0x20; ++code)
        EXPECT_NE(hexRows(glyph(code)), hexRows(Glyph{})) << "code 0x" << std::hex << code;
    // The arrows and triangles point where they should: each is its partner turned over.
    auto flipped = [](const Glyph& g) {
        Glyph out{};
        for (int row = 1; row <= 8; ++row) out[row] = g[9 - row];
        return out;
    };
    EXPECT_TRUE(glyph(0x19) == flipped(glyph(0x18)));
    for (int row = 0; row < 10; ++row) {
        EXPECT_EQ(glyph(0x1B)[row], static_cast<uint8_t>(mirrored(glyph(0x1A)[row]) << 1)) << "row " << row;
        EXPECT_EQ(glyph(0x11)[row], static_cast<uint8_t>(mirrored(glyph(0x10)[row]) << 1)) << "row " << row;
    }
    EXPECT_TRUE(pixel(glyph(0x1A), 4, 6) && !pixel(glyph(0x1A), 3, 0)) << "right arrow tip at the right";
    EXPECT_TRUE(pixel(glyph(0x10), 4, 6) && pixel(glyph(0x10), 1, 0)) << "right triangle points right";
    const std::vector<int> up = setRows(glyph(0x1E)), down = setRows(glyph(0x1F));
    EXPECT_LT(std::popcount(glyph(0x1E)[up.front()]), std::popcount(glyph(0x1E)[up.back()]));
    EXPECT_GT(std::popcount(glyph(0x1F)[down.front()]), std::popcount(glyph(0x1F)[down.back()]));
}

}  // namespace
