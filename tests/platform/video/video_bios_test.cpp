// The video BIOS services: mode sets, the cursor, teletype, character and string writes, pixels, and the
// text screen read out at the end of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/machine/machine.hpp"
#include "platform/video/text_screen.hpp"
#include "platform/video/video_bios.hpp"
#include "platform/video/vga.hpp"
#include "vga_test_support.hpp"

namespace platform {

// Lives in namespace platform, outside the unnamed one, because gtest finds it by
// argument-dependent lookup on the type. The int casts print numbers where a uint8_t would come
// out as a character.
void PrintTo(const CursorPosition& p, std::ostream* out) { *out << "row " << int(p.row) << " column " << int(p.column); }

namespace {

std::span<const uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

struct VideoBiosFixture : ::testing::Test {
  Machine machine{ClockMode::virtualTime};
  Vga vga{machine};
  VideoBios bios{machine, vga};

  std::string row(uint8_t r) const { return readTextScreen(machine.memory())[r]; }
  uint8_t character(uint8_t r, uint8_t c) const { return machine.memory().read8(textCellAddress(r, c)); }
  uint8_t attribute(uint8_t r, uint8_t c) const { return machine.memory().read8(textCellAddress(r, c) + 1); }
  void teletype(std::string_view text) {
    // ASSERT_TRUE returns only from this helper, so a refused character fails the test but the
    // caller runs on.
    for (const char c : text) ASSERT_TRUE(bios.teletype(static_cast<uint8_t>(c)));
  }
  // Joins the two CRTC bytes into one cell number, row * 80 + column: high 0x07 and low 0xD0 give
  // 2000, which is row 25, column 0.
  uint16_t crtcCursor() const {
    return static_cast<uint16_t>(vga.crtcRegister(crtcCursorLocationHigh) << 8 | vga.crtcRegister(crtcCursorLocationLow));
  }
};

TEST_F(VideoBiosFixture, GraphicsModeSetLoadsItsRegistersAndClearsThePlanes) {
  // Marks each plane at a different offset, 7, 1007, 2007 and 3007, so a mode set that skipped one
  // plane would leave its zero count at 65535.
  for (unsigned p = 0; p < 4; ++p) vga.storePlaneByte(p, static_cast<uint16_t>(1000 * p + 7), 0xA5);
  ASSERT_TRUE(bios.setMode(videoModeGraphics640x480));
  EXPECT_EQ(bios.currentMode(), videoModeGraphics640x480);
  for (unsigned p = 0; p < 4; ++p) EXPECT_EQ(std::count(vga.plane(p).begin(), vga.plane(p).end(), 0), 65536) << p;
  EXPECT_EQ(vga.crtcRegister(crtcOffset), 40);
  EXPECT_EQ(vga.sequencerRegister(sequencerMapMask), 0x0F);
  EXPECT_EQ(vga.graphicsRegister(graphicsMode) & writeModeMask, 0);
  EXPECT_EQ(vga.graphicsRegister(graphicsBitMask), 0xFF);
  EXPECT_EQ(vga.attributeRegister(attributeModeControl), 0x01);
  EXPECT_EQ(vga.attributeRegister(attributeHorizontalPanning), 0);
  testing::showNextFrames(machine);
  const DisplayState state = vga.displayState();
  EXPECT_TRUE(state.graphics);
  EXPECT_FALSE(state.blanked);
  EXPECT_EQ(state.startAddress, 0);
  EXPECT_EQ(state.lineBytes, 80);
  EXPECT_EQ(state.lineCompare, 0x3FF);
  EXPECT_EQ(state.panning, 0);
  for (uint8_t i = 0; i < 16; ++i) EXPECT_EQ(state.palette[i], i);
  EXPECT_EQ(bios.cursor(), (CursorPosition{0, 0}));
}

TEST_F(VideoBiosFixture, TextModeSetBlanksTheCellsAndHomesTheCursor) {
  ASSERT_TRUE(bios.setMode(videoModeGraphics640x480));
  bios.setCursor(CursorPosition{7, 9});
  // Dirties one character and the attribute of the very last cell, after the cursor was moved off
  // the origin, so the checks below can tell clearing and homing from an untouched state.
  machine.memory().write8(textCellAddress(3, 4), 'Q');
  machine.memory().write8(textCellAddress(24, 79) + 1, 0x4F);
  ASSERT_TRUE(bios.setMode(videoModeText80x25));
  EXPECT_EQ(bios.currentMode(), videoModeText80x25);
  EXPECT_EQ(bios.cursor(), (CursorPosition{0, 0}));
  EXPECT_EQ(crtcCursor(), 0);
  for (uint8_t r = 0; r < textRows; ++r) {
    for (uint8_t c = 0; c < textColumns; ++c) {
      ASSERT_EQ(character(r, c), ' ');
      ASSERT_EQ(attribute(r, c), 7);
    }
  }
  EXPECT_FALSE(vga.displayState().graphics);
}

TEST_F(VideoBiosFixture, KeepMemoryBitAndUnknownModes) {
  ASSERT_TRUE(bios.setMode(videoModeGraphics640x480));
  vga.storePlaneByte(2, 500, 0x3C);
  // The keep-memory bit is a flag added to the mode number: the planes survive the set, and
  // currentMode reports the number without it.
  ASSERT_TRUE(bios.setMode(videoModeGraphics640x480 | videoModeKeepMemory));
  EXPECT_EQ(vga.plane(2)[500], 0x3C);
  EXPECT_EQ(bios.currentMode(), videoModeGraphics640x480);
  EXPECT_FALSE(bios.setMode(0x13));
  EXPECT_EQ(bios.currentMode(), videoModeGraphics640x480);
  EXPECT_EQ(vga.plane(2)[500], 0x3C);
}

// One run of teletype: the cursor set to start, the text sent, then the cursor and one row
// compared. A space at the end of rowStart also proves that nothing was written just beyond the
// text.
struct TeletypeCase {
  const char* name;
  CursorPosition start;
  std::string_view text;
  CursorPosition end;
  uint8_t checkRow;
  std::string_view rowStart;  // the first characters of checkRow afterwards
};
void PrintTo(const TeletypeCase& c, std::ostream* out) { *out << c.name; }

class Teletype : public VideoBiosFixture, public ::testing::WithParamInterface<TeletypeCase> {};

TEST_P(Teletype, FollowsTheRules) {
  const TeletypeCase& c = GetParam();
  // No mode is set here, so the cases depend on the fixture starting out in text mode with blank
  // cells.
  bios.setCursor(c.start);
  teletype(c.text);
  EXPECT_EQ(bios.cursor(), c.end);
  EXPECT_EQ(row(c.checkRow).substr(0, c.rowStart.size()), c.rowStart);
  EXPECT_EQ(crtcCursor(), c.end.row * 80 + c.end.column) << "the hardware cursor follows";
}

// Two cases worked through. Backspace: "abc" leaves column 3, two steps back reach 1, X replaces b
// and the cursor ends at 2. Wrap: x and y fill columns 78 and 79, the cursor goes to row 7, column
// 0, and z leaves it at column 1.
const TeletypeCase teletypeCases[] = {
    {"CharactersAdvance", {0, 0}, "Hello", {0, 5}, 0, "Hello "},
    {"CarriageReturnAndLineFeed", {0, 0}, "ab\r\ncd", {1, 2}, 1, "cd "},
    {"LineFeedKeepsTheColumn", {4, 0}, "xy\nz", {5, 3}, 5, "  z "},
    {"BackspaceMovesLeftWithoutErasing", {2, 0}, "abc\b\bX", {2, 2}, 2, "aXc"},
    {"BackspaceStopsAtColumnZero", {2, 0}, "\bq", {2, 1}, 2, "q "},
    {"BellShowsNothing", {3, 0}, "a\ab", {3, 2}, 3, "ab "},
    {"WrapAfterColumn79", {6, 78}, "xyz", {7, 1}, 7, "z "},
};

// gtest builds each test's name from the case name, so these must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(VideoBios, Teletype, ::testing::ValuesIn(teletypeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoBiosFixture, TeletypeKeepsTheCellsAttributeAndCountsBells) {
  ASSERT_TRUE(bios.writeCharacter(' ', 0x1F, 3));
  teletype("a\ab\a");
  EXPECT_EQ(character(0, 0), 'a');
  EXPECT_EQ(attribute(0, 0), 0x1F);
  EXPECT_EQ(attribute(0, 1), 0x1F);
  EXPECT_EQ(bios.bellCount(), 2u);
}

TEST_F(VideoBiosFixture, TheBottomLineScrollsUpWithABlankGreyLine) {
  for (uint8_t r = 0; r < textRows; ++r) {
    bios.setCursor(CursorPosition{r, 0});
    // Rows get the letters A to Y, 'A' + 24 being 'Y', so after a scroll the first letter of a row
    // tells where it came from.
    ASSERT_TRUE(bios.writeCharacter(static_cast<uint8_t>('A' + r), 0x1E, 1));
  }
  bios.setCursor(CursorPosition{24, 79});
  teletype("!");  // the wrap from the last cell scrolls
  EXPECT_EQ(bios.cursor(), (CursorPosition{24, 0}));
  EXPECT_EQ(row(0)[0], 'B');
  EXPECT_EQ(row(23)[0], 'Y');
  EXPECT_EQ(row(23)[79], '!');
  EXPECT_EQ(row(24), std::string(80, ' '));
  EXPECT_EQ(attribute(24, 0), 7);
  EXPECT_EQ(attribute(23, 0), 0x1E);
  // The carriage return only moves to column 0, and the line feed on row 24 scrolls once more, so
  // Y goes from row 23 to row 22.
  teletype("\r\n");
  EXPECT_EQ(row(22)[0], 'Y');
  EXPECT_EQ(bios.cursor(), (CursorPosition{24, 0}));
}

TEST_F(VideoBiosFixture, AParkedCursorShowsNothingAndWritesNowhere) {
  teletype("visible");
  bios.setCursor(CursorPosition{25, 0});
  EXPECT_EQ(bios.cursor(), (CursorPosition{25, 0}));
  EXPECT_EQ(crtcCursor(), 2000) << "below the last cell";
  const auto screen = readTextScreen(machine.memory());
  // The position still follows the text off the screen: six letters, back to column 0, then down
  // to row 26 with no scroll.
  teletype("hidden\r\n");
  ASSERT_TRUE(bios.writeCharacter('#', 0x4F, 10));
  EXPECT_EQ(readTextScreen(machine.memory()), screen);
  EXPECT_EQ(bios.cursor(), (CursorPosition{26, 0}));
}

TEST_F(VideoBiosFixture, WriteCharacterFillsCellsWithoutMovingTheCursor) {
  bios.setCursor(CursorPosition{0, 78});
  ASSERT_TRUE(bios.writeCharacter('\r', 0x2A, 3));  // a code that teletype would act on is a glyph here
  EXPECT_EQ(character(0, 78), '\r');
  EXPECT_EQ(character(0, 79), '\r');
  EXPECT_EQ(character(1, 0), '\r');
  EXPECT_EQ(attribute(1, 0), 0x2A);
  EXPECT_EQ(character(1, 1), ' ');
  EXPECT_EQ(bios.cursor(), (CursorPosition{0, 78}));
  bios.setCursor(CursorPosition{24, 78});
  ASSERT_TRUE(bios.writeCharacter('E', 0x07, 500));  // stops at the end of the screen
  EXPECT_EQ(row(24).substr(78), "EE");
  EXPECT_EQ(machine.memory().read8(textCellAddress(24, 79) + 2), ' ') << "the cell after the screen is untouched";
}

TEST_F(VideoBiosFixture, WriteStringModes) {
  const struct {
    uint8_t mode;
    // In the attribute modes the text alternates character and attribute bytes. The literals are
    // split before the b because a hex escape takes in every hex digit that follows, and b is one.
    std::string_view text;
    CursorPosition end;
    uint8_t secondAttribute;
  } cases[] = {
      {0, "ab", {9, 9}, 0x0E},
      {writeStringMovesCursor, "ab", {3, 12}, 0x0E},
      {writeStringHasAttributes, "a\x1F" "b\x4E", {9, 9}, 0x4E},
      {writeStringHasAttributes | writeStringMovesCursor, "a\x1F" "b\x4E", {3, 12}, 0x4E},
  };
  for (const auto& c : cases) {
    // A fresh mode set per case blanks the screen, so text from the case before cannot satisfy the
    // checks.
    ASSERT_TRUE(bios.setMode(videoModeText80x25));
    bios.setCursor(CursorPosition{9, 9});
    ASSERT_TRUE(bios.writeString(c.mode, CursorPosition{3, 10}, 0x0E, bytes(c.text)));
    EXPECT_EQ(row(3).substr(10, 3), "ab ") << int(c.mode);
    EXPECT_EQ(attribute(3, 11), c.secondAttribute) << int(c.mode);
    EXPECT_EQ(bios.cursor(), c.end) << int(c.mode);
  }
  // Control codes act in strings too: "one" ends at column 73, the return and line feed lead to
  // row 6, column 0, and "two" leaves the cursor at column 3.
  ASSERT_TRUE(bios.writeString(writeStringMovesCursor, CursorPosition{5, 70}, 0x0C, bytes("one\r\ntwo")));
  EXPECT_EQ(row(5).substr(70, 4), "one ");
  EXPECT_EQ(row(6).substr(0, 4), "two ");
  EXPECT_EQ(attribute(6, 0), 0x0C);
  EXPECT_EQ(bios.cursor(), (CursorPosition{6, 3}));
  EXPECT_FALSE(bios.writeString(4, CursorPosition{0, 0}, 7, bytes("x")));
}

TEST_F(VideoBiosFixture, GraphicsModeKeepsTheCursorButNotTheTextServices) {
  ASSERT_TRUE(bios.setMode(videoModeGraphics640x480));
  bios.setCursor(CursorPosition{40, 12});
  EXPECT_EQ(bios.cursor(), (CursorPosition{40, 12}));
  const auto cells = readTextScreen(machine.memory());
  EXPECT_FALSE(bios.teletype('x'));
  EXPECT_FALSE(bios.writeCharacter('x', 7, 1));
  EXPECT_FALSE(bios.writeString(1, CursorPosition{0, 0}, 7, bytes("x")));
  EXPECT_EQ(readTextScreen(machine.memory()), cells);
  EXPECT_EQ(bios.cursor(), (CursorPosition{40, 12}));
}

TEST_F(VideoBiosFixture, PixelServicesAddressVideoMemoryDirectly) {
  EXPECT_FALSE(bios.writePixel(0, 0, 1));
  ASSERT_TRUE(bios.setMode(videoModeGraphics640x480));
  const struct {
    // Rows 600 and 818 lie below the 480 visible lines but inside the 65536 bytes of a plane: the
    // last pixel is in byte 80 * 818 + 79 = 65519.
    uint16_t x, y;
    uint8_t colour;
  } pixels[] = {{0, 0, 9}, {639, 479, 14}, {3, 600, 5}, {639, 818, 11}};
  for (const auto& p : pixels) {
    ASSERT_TRUE(bios.writePixel(p.x, p.y, p.colour));
    EXPECT_EQ(bios.readPixel(p.x, p.y), p.colour);
    EXPECT_EQ(testing::memoryPixel(vga, 640u * p.y + p.x), p.colour);
  }
  // This neighbour shares its byte with pixel 0, so it shows that a pixel write keeps the other
  // bits of the byte.
  EXPECT_EQ(bios.readPixel(1, 0), 0);
  ASSERT_TRUE(bios.writePixel(0, 0, 0x80 | 0x03));  // XOR: 9 ^ 3
  EXPECT_EQ(bios.readPixel(0, 0), 10);
}

TEST_F(VideoBiosFixture, TheTextScreenReadsOutAsTwentyFiveRowsOfEighty) {
  teletype("C:\\>orvanne\r\n\x8E\xE0");
  const auto rows = readTextScreen(machine.memory());
  EXPECT_EQ(rows[0], "C:\\>orvanne" + std::string(69, ' '));
  EXPECT_EQ(rows[1].substr(0, 3), "\x8E\xE0 ");
  for (const auto& r : rows) EXPECT_EQ(r.size(), 80u);
}

}  // namespace
}  // namespace platform
