// Text on the graphics screen, looked at in the picture the VGA shows: the program's glyphs, the plain and
// XOR attributes, the wrap after column 79, the control characters, the teletype and the cell marker.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <utility>
#include <vector>

#include "platform/video/video_modes.hpp"
#include "screen/colours.hpp"
#include "screen/pointer.hpp"
#include "screen/text_output.hpp"
#include "screen/vga_planes.hpp"
#include "screen_test_support.hpp"

namespace screen {
namespace {

using testing::cellColours;
using testing::cellRows;
using testing::fontGlyph;
using testing::Glyph;

// Every test starts on a machine of its own, already in the black graphics screen, and judges the
// drawing by the rendered pixels.
struct GraphicsText : ::testing::Test {
  void SetUp() override { enterGraphicsScreen(state); }

  // A cell filled with a pattern of three colours, so that both kinds of write show what they keep.
  void paintCell(uint8_t row, uint8_t column) {
    for (uint16_t line = 0; line < 10; ++line) {
      for (uint16_t x = 0; x < 8; ++x) {
        const uint8_t colour = (x + line) % 3 == 0 ? colourWhite : ((x + line) % 3 == 1 ? colourRed : colourBlack);
        putPixel(state, static_cast<uint16_t>(column * 8 + x), static_cast<uint16_t>(row * 10 + line), colour);
      }
    }
  }

  testing::TestPc machine;
  ScreenState& state = machine.state;
};

TEST_F(GraphicsText, EntersMode12hBlackWithTheFontsRowsInTheDataArea) {
  EXPECT_EQ(machine.pc.video().currentMode(), platform::videoModeGraphics640x480);
  EXPECT_TRUE(machine.pc.vga().displayState().graphics);
  const platform::Picture& picture = machine.render();
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.height, 480);
  // ASSERT rather than EXPECT, so a screen that is not black stops at its first wrong pixel
  // instead of reporting up to 307200.
  for (uint8_t pixel : picture.pixels) ASSERT_EQ(pixel, 0);
  // The BIOS data area holds the number of rows less one at 0x484 and the character height at
  // 0x485: 480 / 10 = 48 rows, stored as 47.
  EXPECT_EQ(machine.pc.machine().memory().read8(0x484), 47);
  EXPECT_EQ(machine.pc.machine().memory().read16(0x485), 10);
}

TEST_F(GraphicsText, TellingGlyphsAppearByteForByte) {
  struct Telling {
    uint8_t code;
    Glyph rows;
  };
  // The bytes are spelled out instead of taken from fontGlyph, which gives the other tests their
  // expectation, so this check stands independent of that helper.
  const std::vector<Telling> glyphs{
      {0x41, {0x00, 0x38, 0x6C, 0xC6, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0x00}},
      {0x80, {0x00, 0x3E, 0x66, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00}},
      {0xA0, {0x00, 0x00, 0x00, 0x7C, 0x06, 0x7E, 0xC6, 0xC6, 0x7E, 0x00}},
      {0x18, {0x00, 0x18, 0x3C, 0x7E, 0x18, 0x18, 0x18, 0x18, 0x18, 0x00}},
      {0x19, {0x00, 0x18, 0x18, 0x18, 0x18, 0x18, 0x7E, 0x3C, 0x18, 0x00}},
      {0xB3, {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18}},
      {0xBA, {0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36}},
      {0xC4, {0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}},
      {0xCD, {0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}},
      {0xC9, {0x00, 0x00, 0x00, 0x07, 0x0C, 0x19, 0x33, 0x36, 0x36, 0x36}},
      {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0x20, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
  };
  std::vector<uint8_t> codes;
  for (const Telling& g : glyphs) codes.push_back(g.code);
  // All twelve codes go out as one text into columns 30 to 41. 0x18 and 0x19 are below the space
  // but must appear as arrows, not act as control characters.
  writeText(state, 20, 30, colourYellow, codes);
  const platform::Picture& picture = machine.render();
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const auto column = static_cast<uint8_t>(30 + i);
    EXPECT_EQ(cellRows(picture, 20, column, colourYellow), glyphs[i].rows) << "glyph " << int(glyphs[i].code);
    // Every other pixel of the cell is black: only the two colours occur.
    const Glyph black = cellRows(picture, 20, column, colourBlack);
    // The complement is computed as an int and has to be cut back to a byte: ~0x38 becomes 0xC7.
    for (size_t line = 0; line < 10; ++line) EXPECT_EQ(static_cast<uint8_t>(~glyphs[i].rows[line]), black[line]);
  }
}

TEST_F(GraphicsText, APlainWritePaintsTheWholeCellAndAGreySpaceBlanksIt) {
  // Painting the cell first makes leftovers visible; on a black cell a write that skipped the
  // background would pass as well.
  paintCell(10, 10);
  writeText(state, 10, 10, colourLightGreen, "A");
  const Glyph a = fontGlyph('A');
  EXPECT_EQ(cellRows(machine.render(), 10, 10, colourLightGreen), a);
  const Glyph black = cellRows(machine.render(), 10, 10, colourBlack);
  for (size_t line = 0; line < 10; ++line) EXPECT_EQ(black[line], static_cast<uint8_t>(~a[line]));

  paintCell(10, 10);
  // A space has no glyph pixels, so all 80 pixels take the black background, and writing one is
  // enough to erase a cell.
  writeText(state, 10, 10, colourGrey, " ");
  for (uint8_t pixel : cellColours(machine.render(), 10, 10)) EXPECT_EQ(pixel, colourBlack);
}

TEST_F(GraphicsText, AnXorWriteInvertsExactlyTheGlyphPixelsAndTwiceRestores) {
  paintCell(12, 40);
  // The cell to the right is painted too, to show whether the write spills over its edge.
  paintCell(12, 41);
  const auto before = cellColours(machine.render(), 12, 40);
  const auto neighbour = cellColours(machine.render(), 12, 41);

  writeText(state, 12, 40, attributeXorWhite, "A");
  const auto after = cellColours(machine.render(), 12, 40);
  const Glyph a = fontGlyph('A');
  for (size_t i = 0; i < 80; ++i) {
    const bool glyphPixel = (a[i / 8] >> (7 - i % 8)) & 1u;
    // Under the glyph white turns black and black turns white; pixels outside it must keep their
    // colour, unlike with a plain write.
    EXPECT_EQ(after[i], glyphPixel ? before[i] ^ colourWhite : before[i]) << "pixel " << i;
  }
  EXPECT_EQ(cellColours(machine.render(), 12, 41), neighbour);

  // XOR undoes itself, so the same call takes the text away again without anyone saving the
  // background.
  writeText(state, 12, 40, attributeXorWhite, "A");
  EXPECT_EQ(cellColours(machine.render(), 12, 40), before);
}

TEST_F(GraphicsText, XorWithAnotherColourFlipsOnlyThatColoursPlanes) {
  // 0xDB is the full block, so the white ground and the XOR after it both reach all 80 pixels.
  writeText(state, 5, 5, colourWhite, "\xDB");
  writeText(state, 5, 5, attributeXor | colourRed, "\xDB");
  for (uint8_t pixel : cellColours(machine.render(), 5, 5)) EXPECT_EQ(pixel, colourWhite ^ colourRed);
}

TEST_F(GraphicsText, A239CharacterTextWrapsThroughTwoMoreRows) {
  // From column 1, row 10 has room for 79 characters and rows 11 and 12 take 80 each: 79 + 80 + 80
  // = 239, which ends exactly at column 79.
  std::vector<uint8_t> text(239);
  // Neighbouring letters differ even across a wrap, so a text shifted by one cell is noticed:
  // index 78 is an A, index 79 a B.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>('A' + i % 26);
  writeText(state, 10, 1, colourWhite, text);
  const platform::Picture& picture = machine.render();
  auto shows = [&](uint8_t row, uint8_t column, size_t index) {
    return cellRows(picture, row, column, colourWhite) == fontGlyph(text[index]);
  };
  EXPECT_TRUE(shows(10, 1, 0));
  EXPECT_TRUE(shows(10, 79, 78));
  EXPECT_TRUE(shows(11, 0, 79));
  EXPECT_TRUE(shows(11, 79, 158));
  EXPECT_TRUE(shows(12, 0, 159));
  EXPECT_TRUE(shows(12, 79, 238));
  // The cells just before the first character and just after the last, and the end of the row
  // above, have to stay black.
  for (const auto& [row, column] : {std::pair{10, 0}, std::pair{13, 0}, std::pair{9, 79}}) {
    for (uint8_t pixel : cellColours(picture, static_cast<uint8_t>(row), static_cast<uint8_t>(column))) {
      EXPECT_EQ(pixel, 0) << row << "," << column;
    }
  }
}

TEST_F(GraphicsText, ControlCharactersMoveTheWritePosition) {
  struct Shown {
    uint8_t row;
    uint8_t column;
    char letter;
  };
  struct Case {
    std::string text;
    std::vector<Shown> cells;  // what the cells show afterwards; nothing else is drawn
  };
  // Line feed keeps the column, so the B of the second case is at 11. Carriage return goes to
  // column 0, not to the starting column 10. Backspace lets C replace B, and the bell neither
  // draws nor takes up a cell.
  const std::vector<Case> cases{
      {"AB\r\nCD", {{5, 10, 'A'}, {5, 11, 'B'}, {6, 0, 'C'}, {6, 1, 'D'}}},
      {"A\nB", {{5, 10, 'A'}, {6, 11, 'B'}}},
      {"AB\bC", {{5, 10, 'A'}, {5, 11, 'C'}}},
      {"A\aB", {{5, 10, 'A'}, {5, 11, 'B'}}},
      {"A\rB", {{5, 10, 'A'}, {5, 0, 'B'}}},
  };
  for (const Case& c : cases) {
    // The cases share one screen, and letters left from the case before would be counted as lit.
    clearVideoMemory(state);
    writeText(state, 5, 10, colourWhite, c.text);
    const platform::Picture& picture = machine.render();
    size_t expectedLit = 0;
    for (const Shown& cell : c.cells) {
      const Glyph glyph = fontGlyph(static_cast<uint8_t>(cell.letter));
      EXPECT_EQ(cellRows(picture, cell.row, cell.column, colourWhite), glyph) << c.text << " " << cell.letter;
      // The glyphs' set bits are added up as the number of pixels that may be lit. Once the named
      // cells match, an equal total over the whole picture leaves no room for a stray pixel.
      for (uint8_t bits : glyph) expectedLit += static_cast<size_t>(std::popcount(bits));
    }
    size_t lit = 0;
    for (uint8_t pixel : picture.pixels) lit += pixel != 0;
    EXPECT_EQ(lit, expectedLit) << c.text << ": nothing drawn elsewhere";
  }
}

TEST_F(GraphicsText, WriteTextLeavesTheCursorAndHidesThePointerMeanwhile) {
  showPointer(state);
  machine.pc.video().setCursor({3, 4});
  int lowestCounter = 0;
  // The tracer runs at every port access, so it sees the pointer's counter in the middle of the
  // write. Were the pointer not hidden by then, the lowest value would stay 0.
  machine.pc.machine().ports().setTracer([&](const platform::PortAccess&) {
    lowestCounter = std::min<int>(lowestCounter, machine.pc.mouse().showCounter());
  });
  writeText(state, 20, 20, colourWhite, "Press any key");
  EXPECT_EQ(lowestCounter, -1) << "hidden while the registers were written";
  EXPECT_EQ(machine.pc.mouse().showCounter(), 0) << "shown again afterwards";
  EXPECT_EQ(machine.pc.video().cursor(), (platform::CursorPosition{3, 4}));

  // The counter starts at -1 this time and must come back to -1; ending at 0 would bring up a
  // pointer that the caller had hidden.
  hidePointer(state);
  writeText(state, 20, 20, colourWhite, "x");
  EXPECT_EQ(machine.pc.mouse().showCounter(), -1) << "a hidden pointer stays hidden";
}

TEST_F(GraphicsText, TheTeletypeDrawsInItsColourAndMovesTheCursorOn) {
  machine.pc.video().setCursor({7, 78});
  // No colour is given here and grey is expected, whereas teletypeText below draws in yellow.
  teletypeChar(state, 'a');
  teletypeChar(state, 'b', TeletypeColour::yellow);
  EXPECT_EQ(machine.pc.video().cursor(), (platform::CursorPosition{8, 0})) << "on to the next row after column 79";
  // From (8, 0): c and d fill columns 0 and 1, two backspaces return to 0, X replaces c, and
  // carriage return with line feed leads to (9, 0), where Y leaves the cursor at column 1.
  teletypeText(state, textBytes("cd\b\bX\r\nY"));
  EXPECT_EQ(machine.pc.video().cursor(), (platform::CursorPosition{9, 1}));
  const platform::Picture& picture = machine.render();
  EXPECT_EQ(cellRows(picture, 7, 78, colourGrey), fontGlyph('a'));
  EXPECT_EQ(cellRows(picture, 7, 79, colourYellow), fontGlyph('b'));
  EXPECT_EQ(cellRows(picture, 8, 0, colourYellow), fontGlyph('X'));
  EXPECT_EQ(cellRows(picture, 8, 1, colourYellow), fontGlyph('d')) << "backspace moves back without erasing";
  EXPECT_EQ(cellRows(picture, 9, 0, colourYellow), fontGlyph('Y'));
}

TEST_F(GraphicsText, TheEditorsBackspaceSpaceBackspaceBlanksTheLastCharacter) {
  machine.pc.video().setCursor({31, 28});
  teletypeText(state, textBytes("ab"));
  // After "ab" the cursor is at column 30. The first backspace goes to 29, the space blanks the b
  // and moves on to 30, and the second backspace returns to 29, ready for the next character.
  teletypeText(state, textBytes("\b \b"));
  EXPECT_EQ(machine.pc.video().cursor(), (platform::CursorPosition{31, 29}));
  const platform::Picture& picture = machine.render();
  EXPECT_EQ(cellRows(picture, 31, 28, colourYellow), fontGlyph('a'));
  for (uint8_t pixel : cellColours(picture, 31, 29)) EXPECT_EQ(pixel, 0);
}

TEST_F(GraphicsText, TheXorBlockInvertsTheCursorCellAndASecondOneRestoresIt) {
  paintCell(31, 30);
  const auto before = cellColours(machine.render(), 31, 30);
  machine.pc.video().setCursor({31, 30});
  // The block takes its place from the cursor and must leave the cursor there, or the second call
  // would miss the cell it has to restore.
  drawXorBlock(state);
  const auto marked = cellColours(machine.render(), 31, 30);
  for (size_t i = 0; i < 80; ++i) EXPECT_EQ(marked[i], before[i] ^ colourWhite);
  EXPECT_EQ(machine.pc.video().cursor(), (platform::CursorPosition{31, 30}));
  drawXorBlock(state);
  EXPECT_EQ(cellColours(machine.render(), 31, 30), before);
}

TEST_F(GraphicsText, DrawingLeavesTheRegistersAsEveryOtherDrawingExpects) {
  // An XOR write is used because it needs other register settings than a plain one and so has
  // something to put back.
  writeText(state, 1, 1, attributeXorWhite, "Q");
  const platform::Vga& vga = machine.pc.vga();
  EXPECT_EQ(vga.graphicsRegister(platform::graphicsMode) & platform::writeModeMask, 0);
  // This register also holds the logical function. Left at XOR, it would make later plain writes
  // combine with the old pixels.
  EXPECT_EQ(vga.graphicsRegister(platform::graphicsDataRotate), 0);
  EXPECT_EQ(vga.graphicsRegister(platform::graphicsEnableSetReset), 0);
  // All eight pixels of a byte and, by the map mask below, all four planes must be open to writing
  // again; a narrower mask would leave gaps in whatever is drawn next.
  EXPECT_EQ(vga.graphicsRegister(platform::graphicsBitMask), 0xFF);
  EXPECT_EQ(vga.sequencerRegister(platform::sequencerMapMask), 0x0F);
  EXPECT_TRUE(machine.pc.machine().interruptsEnabled());
}

}  // namespace
}  // namespace screen
