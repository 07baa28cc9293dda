// The pattern manager screen as it is drawn and as the trace runs over it, looked at in the composed picture.

#include <gtest/gtest.h>

#include "control/manager_loop.hpp"
#include "control/manager_screen.hpp"
#include "control/manager_rig.hpp"
#include "control/manager_text.hpp"
#include "control/manager_trace.hpp"

namespace control {
namespace {

using namespace manager_rig;

constexpr uint8_t grey = 7;
constexpr uint8_t white = 15;
constexpr uint8_t yellow = 14;
constexpr uint8_t lightBlue = 9;
constexpr uint8_t blue = 1;
constexpr uint8_t lightGreen = 10;
constexpr uint8_t lightCyan = 11;

class ManagerScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.line.sample = [](uint64_t) { return int16_t{0}; };
    rig.placePattern(1);
    rig.placePattern(3, "Door bell");
    rig.startUp();
  }
  // Builds the whole screen and lets the monitor run until F5 after `seconds`.
  void openFor(double seconds) {
    press(rig, keys::f5, seconds);
    ASSERT_EQ(openManagerScreen(rig.program, NextScreen::managerFull), NextScreen::managerFull);
  }
  ManagerRig rig;
};

TEST_F(ManagerScreen, FramesLabelsAndHotKeysStandWhereTheGridPutsThem) {
  openFor(0.5);
  const platform::Picture& picture = rig.render();
  EXPECT_TRUE(showsText(picture, 0, 23, lightBlue, "*** ORVANNE ***"));
  EXPECT_TRUE(showsText(picture, 0, 76, lightBlue, "v6.1"));
  EXPECT_TRUE(showsText(picture, 4, 71, grey, cp866(u8"│ EXIT │").view()));
  EXPECT_TRUE(showsText(picture, 8, 71, grey, cp866(u8"│ HELP │").view()));
  EXPECT_TRUE(showsText(picture, 14, 61, grey, cp866(u8"┌──────┐  ├──────┤").view().first(8)));
  EXPECT_TRUE(showsText(picture, 14, 71, grey, cp866(u8"├──────┤").view()));
  EXPECT_TRUE(showsText(picture, 28, 1, grey, cp866(u8"┌──────┬─────┬").view()));
  EXPECT_TRUE(showsText(picture, 30, 0, grey, cp866(u8"▲├──────┼").view()));
  EXPECT_TRUE(showsText(picture, 43, 0, grey, cp866(u8"▼├──────┴─────┴────┴───────┴────────────┬").view()));
  EXPECT_TRUE(showsText(picture, 44, 1, grey, cp866(u8"│ Number of all existing patterns:").view()));
  EXPECT_TRUE(showsText(picture, 47, 40, grey, cp866(u8"┘").view()));
  EXPECT_TRUE(showsText(picture, 26, 3, blue, "Input Signal, 6144 hz / 16 bit (high byte)"));
  // The hot-key marks are yellow, the labels around them grey.
  EXPECT_TRUE(showsText(picture, 13, 72, yellow, "S"));
  EXPECT_TRUE(showsText(picture, 13, 73, grey, "OURCE"));
  EXPECT_TRUE(showsText(picture, 15, 62, yellow, "L"));
  EXPECT_TRUE(showsText(picture, 15, 63, grey, "ENGTH"));
  EXPECT_TRUE(showsText(picture, 24, 76, yellow, ">"));
  EXPECT_TRUE(showsText(picture, 24, 75, grey, "{"));
  EXPECT_TRUE(showsText(picture, 26, 76, yellow, "<"));
  EXPECT_TRUE(showsText(picture, 24, 66, yellow, "]"));
  EXPECT_TRUE(showsText(picture, 26, 66, yellow, "["));
  EXPECT_TRUE(showsText(picture, 46, 14, yellow, "p"));
  EXPECT_TRUE(showsText(picture, 46, 3, grey, "Computer's "));
  // Values: volumes 22 of 31, Line-In selected, 3.0 s.
  EXPECT_TRUE(showsText(picture, 25, 63, white, "22"));
  EXPECT_TRUE(showsText(picture, 25, 65, grey, "/31"));
  EXPECT_TRUE(showsText(picture, 25, 73, white, "22"));
  EXPECT_TRUE(showsText(picture, 15, 72, white, "LineIn"));
  EXPECT_TRUE(showsText(picture, 16, 72, grey, "  CD  "));
  EXPECT_TRUE(showsText(picture, 17, 72, grey, " Mic. "));
  EXPECT_TRUE(showsText(picture, 17, 63, white, "3.0"));
  EXPECT_TRUE(showsText(picture, 17, 66, grey, " s"));
}

TEST_F(ManagerScreen, TableShowsSlotsCountsAndTheCursorBar) {
  rig.program.performance.rows[2][1] = 12345;  // two marked patterns at 3.0 s
  openFor(0.5);
  const platform::Picture& picture = rig.render();
  // Pattern 1 exists and is marked; 2 is empty; 3 exists with its own remark.
  EXPECT_TRUE(showsText(picture, 31, 4, white, "  1"));
  EXPECT_TRUE(showsText(picture, 31, 10, white, "  1"));
  EXPECT_TRUE(showsText(picture, 31, 22, white, "Yes"));
  EXPECT_TRUE(showsText(picture, 31, 28, white, "Pattern-001"));
  EXPECT_TRUE(showsText(picture, 31, 61, grey, "09:08  01 Jan 2001"));
  EXPECT_TRUE(showsText(picture, 32, 4, grey, "  2"));
  EXPECT_TRUE(showsText(picture, 32, 22, grey, "No "));
  EXPECT_TRUE(showsText(picture, 32, 28, grey, "Pattern-002"));
  EXPECT_TRUE(showsText(picture, 32, 61, grey, "                  "));
  EXPECT_TRUE(showsText(picture, 33, 28, white, "Door bell"));
  EXPECT_TRUE(showsText(picture, 42, 4, grey, " 12"));
  EXPECT_TRUE(showsText(picture, 44, 36, white, "  2"));
  EXPECT_TRUE(showsText(picture, 45, 36, white, "  2"));
  EXPECT_TRUE(showsText(picture, 29, 20, white, "COMPARE"));
  EXPECT_TRUE(showsText(picture, 31, 0, grey, cp866(u8"█").view()));
  EXPECT_TRUE(showsText(picture, 32, 0, grey, cp866(u8"▒").view()));
  // 12345 does not fit the four cells of the performance figure.
  EXPECT_TRUE(showsText(picture, 46, 35, white, "9999"));
  // The cursor bar inverts the PLAY cell of the first row, columns 15..18.
  EXPECT_EQ(cellRows(picture, 31, 17, white), invertedGlyph('1'));
  EXPECT_EQ(cellRows(picture, 31, 18, white), invertedGlyph(' '));
  EXPECT_EQ(cellRows(picture, 31, 19, grey), fontGlyph(0xB3));
}

TEST_F(ManagerScreen, NothingMarkedGreysCompareAndShowsNoFigure) {
  rig.program.catalogue.marked = storage::PatternBits{};
  openFor(0.3);
  const platform::Picture& picture = rig.render();
  EXPECT_TRUE(showsText(picture, 29, 20, grey, "COMPARE"));
  EXPECT_TRUE(showsText(picture, 45, 36, white, "  0"));
  EXPECT_TRUE(showsText(picture, 46, 35, white, " ---"));
}

TEST_F(ManagerScreen, CellToPatternTakesTheRowAndCountsHeaderAndButtonsAsCell59) {
  const CellPattern erase3 = cellToPattern(rig.program, 14);
  EXPECT_EQ(erase3.row, 2);
  EXPECT_EQ(erase3.patternNumber, 3);
  EXPECT_TRUE(erase3.exists);
  EXPECT_FALSE(cellToPattern(rig.program, 49).exists);
  rig.program.manager.tableTop = 244;
  for (const uint8_t cell : {uint8_t{59}, uint8_t{60}, uint8_t{62}}) {
    const CellPattern last = cellToPattern(rig.program, cell);
    EXPECT_EQ(last.row, 11);
    EXPECT_EQ(last.patternNumber, 255);
  }
}

TEST(ManagerScreenWithoutMmx, TwoMarkedPatternsShowNoFigure) {
  ManagerRig rig(RigOptions{.mmx = false});
  rig.placePattern(1);
  rig.placePattern(2);
  rig.startUp();
  storage::setMarked(rig.program.catalogue, 2);  // as a foreign marking would leave it
  rig.program.performance.rows[2][0] = 480;
  press(rig, keys::f5, 0.3);
  ASSERT_EQ(openManagerScreen(rig.program, NextScreen::managerFull), NextScreen::managerFull);
  EXPECT_TRUE(showsText(rig.render(), 46, 35, white, " ---"));
  storage::clearMarked(rig.program.catalogue, 2);
  press(rig, keys::f5, 0.3);
  ASSERT_EQ(openManagerScreen(rig.program, NextScreen::managerFull), NextScreen::managerFull);
  EXPECT_TRUE(showsText(rig.render(), 46, 35, white, " 480"));
}

// A constant input of 128 puts the trace on the middle grid line until the first mean is taken after 12 frames
// (0.9 s); then the trace stands one row higher and the grid line is whole again.
TEST_F(ManagerScreen, TraceCrossesTheGridAndLeavesItWhole) {
  rig.line.sample = [](uint64_t) { return int16_t{128}; };
  openFor(0.6);
  {
    const platform::Picture& picture = rig.render();
    EXPECT_EQ(rig.program.manager.dcMean, 0);
    for (uint16_t x = 100; x < 110; ++x) {
      EXPECT_EQ(picture.at(x, 147), (x - 12) % 2 == 0 ? lightCyan : lightGreen) << "x " << x;
      EXPECT_EQ(rig.program.manager.traceRows[x - traceLeft], 147);
    }
  }
  // The monitor runs on after F5 returned; more turns of the loop take the mean and move the trace.
  while (rig.now() < ManagerRig::seconds(2.0)) ASSERT_FALSE(managerTurn(rig.program));
  const platform::Picture& picture = rig.render();
  EXPECT_EQ(rig.program.manager.dcMean, 128);
  // The vertical lines are drawn last, so where x 12 crosses y 147 their dot pattern wins.
  for (uint16_t x = 13; x <= 480; ++x) {
    ASSERT_EQ(picture.at(x, 147), (x - 12) % 2 == 0 ? lightBlue : 0) << "x " << x;
    ASSERT_EQ(picture.at(x, 18), (x - 12) % 2 == 0 ? lightBlue : 0) << "x " << x;
  }
  for (uint16_t x = 100; x < 110; ++x) EXPECT_EQ(picture.at(x, 146), lightGreen) << "x " << x;
  for (uint16_t y = 18; y <= 274; ++y) {
    ASSERT_EQ(picture.at(12, y), (y - 18) % 2 == 0 ? lightBlue : 0) << "y " << y;
    ASSERT_EQ(picture.at(481, y), (y - 18) % 2 == 0 ? lightBlue : 0) << "y " << y;
  }
}

template <std::size_t N>
std::string text(const std::array<uint8_t, N>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(PatternNumberTexts, CarryTheNumberInThreeDigits) {
  const PatternTexts seven = setPatternNumberTexts(7);
  EXPECT_EQ(text(seven.fileName), "patterns\\patt007.wav");
  EXPECT_EQ(text(seven.playing), "Pattern-007 is PLAYING...");
  EXPECT_EQ(text(seven.recording), "Pattern-007 is RECORDING..");
  EXPECT_EQ(text(seven.replace), "REPLACE Existing Pattern-007 ?");
  EXPECT_EQ(text(seven.erase), "ERASE Existing Pattern-007 ?");
  EXPECT_EQ(text(setPatternNumberTexts(255).fileName), "patterns\\patt255.wav");
}

TEST(TraceRow, SpansTheTraceAreaWithLargeValuesLowest) {
  EXPECT_EQ(traceRow(0, 0), 19 + 127);
  EXPECT_EQ(traceRow(-32767, 0), 19);
  EXPECT_EQ(traceRow(32767, 0), 19 + 255);
  EXPECT_EQ(traceRow(100, 100), 19 + 127);
  // The sum wraps: far below the mean comes out at the bottom.
  EXPECT_EQ(traceRow(-32768, 1), 19 + 255);
}

}  // namespace
}  // namespace control
