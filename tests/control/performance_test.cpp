// The performance test: what the measurement fills and leaves, the timer's programming around it, and the
// performance screen with its table, its texts, F6 and its end.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "control/performance_screen.hpp"
#include "control/performance_test.hpp"
#include "control/program_rig.hpp"
#include "matching/real_time_percent.hpp"
#include "soundcard/card_buffers.hpp"
#include "screen/colours.hpp"
#include "screen/text_output.hpp"

namespace control {
namespace {

using testing::FoundHardware;
using testing::ProgramRig;
using testing::second;

constexpr uint8_t scanA = 0x1E;
constexpr uint8_t scanF6 = 0x40;

// A program as start-up leaves it for these screens: buffers placed, MMX as found, graphics mode.
struct MeasuredProgram : ProgramRig {
  // MMX is set on both sides, in the PC through FoundHardware and in the program's own flag,
  // because the two must agree.
  explicit MeasuredProgram(bool mmx) : ProgramRig(FoundHardware{.mmx = mmx}) {
    program.hasMmx = mmx ? 1 : 0;
    soundcard::placeCardBuffers(pc.machine().memory(), program.card.buffers);
  }
};

TEST(MeasurePerformance, WithMmxFillsTheCurrentLengthsRowOnly) {
  MeasuredProgram rig(true);
  // The rows stand for the lengths 48, 60 and 72 blocks, so 60 selects row 1 and the other two
  // must stay untouched.
  rig.program.settings.durationBlocks = 60;
  measurePerformance(rig.program);
  for (uint16_t figure : rig.program.performance.rows[1]) EXPECT_GT(figure, 0);
  for (uint16_t figure : rig.program.performance.rows[0]) EXPECT_EQ(figure, 0);
  for (uint16_t figure : rig.program.performance.rows[2]) EXPECT_EQ(figure, 0);
}

TEST(MeasurePerformance, WithoutMmxOnlyOnePatternAndTheRestCleared) {
  MeasuredProgram rig(false);
  // The rig's length is left at its default, which uses row 2. Filling the row with 77 first shows
  // that the unused figures are really cleared and not merely left at zero.
  rig.program.performance.rows[2].fill(77);
  measurePerformance(rig.program);
  const PerformanceRow& row = rig.program.performance.rows[2];
  EXPECT_GT(row[0], 0);
  for (std::size_t k = 1; k < row.size(); ++k) EXPECT_EQ(row[k], 0);
}

TEST(MeasurePerformance, RunsTheTimerInModeTwoAndPutsItBack) {
  MeasuredProgram rig(true);
  measurePerformance(rig.program);
  // 0x34 puts timer channel 0 into mode 2 and 0x36 puts it back into mode 3. Each is followed by a
  // two-byte count of 0, which the timer takes as 65536, hence the four zeros below. Port writes
  // are recorded from the rig's construction on, so there may be no others.
  EXPECT_EQ(rig.writesTo(0x43), (std::vector<uint8_t>{0x34, 0x36}));
  EXPECT_EQ(rig.writesTo(0x40), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(MeasurePerformance, NoiseComesFromTheRunningPseudoRandomState) {
  MeasuredProgram rig(true);
  // Starts from the same default state as the program's generator. The two fills must come in the
  // program's order, history first and then mask, because each goes on where the last one stopped.
  matching::PseudoRandomState expected;
  std::array<uint16_t, matching::historyWords> history{};
  matching::fillPseudoRandom(history, expected);
  measurePerformance(rig.program);
  // The history has moved on by the correlation, but the first mask holds the second 1152 words.
  std::array<uint16_t, matching::historyWords> mask{};
  matching::fillPseudoRandom(mask, expected);
  EXPECT_EQ(rig.program.correlation.masks[0], mask);
  // Equal states show that nothing was drawn from the generator after the first mask.
  EXPECT_EQ(rig.program.pseudoRandom.value, expected.value);
}

TEST(MeasurePerformance, AllLengthsPutTheUsersLengthBack) {
  MeasuredProgram rig(true);
  rig.program.settings.durationBlocks = 48;
  measureAllLengths(rig.program);
  EXPECT_EQ(rig.program.settings.durationBlocks, 48);
  // Index 11 is the figure for twelve patterns, the last of a row, so a value there for each
  // length shows that the measurement got to the end.
  for (const PerformanceRow& row : rig.program.performance.rows) EXPECT_GT(row[11], 0);
}

TEST(PerformanceCell, FiguresWiderThanFourCharactersShowAs9999) {
  // The pairs sit on both sides of the limit: 9999 still fits in four characters, 10000 is the
  // first that does not, and 65535 is the largest a figure can hold.
  const std::array<std::pair<uint16_t, uint16_t>, 5> cases{{{0, 0}, {95, 95}, {9999, 9999}, {10000, 9999}, {65535, 9999}}};
  for (const auto& [figure, shown] : cases) EXPECT_EQ(matching::shownPercent(figure), shown) << figure;
}

class PerformanceScreen : public ::testing::Test {
 protected:
  // Opens the screen in graphics mode; returns how it ended (nothing: it returned).
  std::optional<uint8_t> show(MeasuredProgram& rig) {
    screen::enterGraphicsScreen(rig.program.screen);
    return rig.runToEnd([&] { showPerformanceScreen(rig.program); });
  }
};

TEST_F(PerformanceScreen, ShowsTheTableForTheCurrentLengthWithMmx) {
  MeasuredProgram rig(true);
  rig.program.settings.durationBlocks = 48;
  // Queued before the screen opens, because the screen waits for a key or click. Without one, the
  // rig's limit of 600 seconds would end the run with MachineTimeLimit.
  rig.keyAt(1 * second, scanA, 'a');
  ASSERT_FALSE(show(rig).has_value());
  EXPECT_TRUE(rig.shows(0, 23, screen::colourLightBlue, "*** ORVANNE ***"));
  EXPECT_TRUE(rig.shows(2, 34, screen::colourWhite, "PERFORMANCE"));
  EXPECT_TRUE(rig.shows(3, 23, screen::colourGrey, "for patterns duration = "));
  EXPECT_TRUE(rig.shows(3, 47, screen::colourWhite, "2.0"));
  EXPECT_TRUE(rig.shows(9, 9, screen::colourGrey, "      One pattern  "));
  EXPECT_TRUE(rig.shows(31, 12, screen::colourGrey, "Twelve"));
  EXPECT_TRUE(rig.shows(9, 30, screen::colourGrey, "154 %"));
  EXPECT_TRUE(rig.shows(11, 30, screen::colourGrey, "-----"));
  EXPECT_TRUE(rig.shows(9, 39, screen::colourGrey, "3287"));
  EXPECT_TRUE(rig.shows(31, 51, screen::colourGrey, " 643"));
  EXPECT_TRUE(rig.shows(6, 60, screen::colourWhite, "   This    "));
  // This computer's figures, as the measurement of this screen left them.
  const PerformanceRow& row = rig.program.performance.rows[0];
  for (uint8_t k = 1; k <= 12; ++k) {
    char cell[8];
    std::snprintf(cell, sizeof cell, "%4u", matching::shownPercent(row[k - 1]));
    // The table uses every second text row: one pattern is in row 7 + 2 = 9 and twelve are in row
    // 7 + 24 = 31.
    EXPECT_TRUE(rig.shows(static_cast<uint8_t>(7 + 2 * k), 62, screen::colourWhite, cell)) << int(k);
    EXPECT_TRUE(rig.shows(static_cast<uint8_t>(7 + 2 * k), 67, screen::colourWhite, "%"));
  }
  EXPECT_TRUE(rig.shows(34, 2, screen::colourLightBlue, "The test"));
  EXPECT_TRUE(rig.shows(41, 2, screen::colourLightBlue, "\x92\xA5\xE1\xE2"));  // "Тест"
  EXPECT_TRUE(rig.shows(47, 63, screen::colourGrey, "Screenshot: {"));
  EXPECT_TRUE(rig.shows(47, 76, screen::colourYellow, "F6"));
  EXPECT_TRUE(rig.shows(47, 33, screen::colourWhite, "Press any key"));
}

TEST_F(PerformanceScreen, WithoutMmxAsksForItInTheRowsOfTwoAndMore) {
  MeasuredProgram rig(false);
  rig.clickAt(1 * second);
  ASSERT_FALSE(show(rig).has_value());
  // The default of 72 blocks at 24 blocks a second is 3.0 seconds, as 48 blocks gave 2.0.
  EXPECT_TRUE(rig.shows(3, 47, screen::colourWhite, "3.0"));
  EXPECT_TRUE(rig.shows(9, 67, screen::colourWhite, "%"));
  // Rows 11 to 31 in steps of two are the eleven rows for two to twelve patterns.
  for (uint8_t row = 11; row <= 31; row += 2) {
    EXPECT_TRUE(rig.shows(row, 60, screen::colourWhite, "MMX request")) << int(row);
  }
}

TEST_F(PerformanceScreen, F6SavesTheScreenshotAndKeepsTheScreenOpen) {
  MeasuredProgram rig(true);
  rig.keyAt(1 * second, scanF6, 0);
  rig.keyAt(3 * second, scanA, 'a');
  ASSERT_FALSE(show(rig).has_value());
  // F6 came at one second and the letter at three, so a clock below three seconds would mean that
  // F6 had closed the screen.
  EXPECT_GE(rig.pc.machine().now(), 3 * second);
  const std::filesystem::path shot = rig.directory.path() / "orvanne.bmp";
  ASSERT_TRUE(std::filesystem::exists(shot));
  // At half a byte a pixel, 640 x 480 takes 153600 bytes, and the file's headers put it above
  // that.
  EXPECT_GT(std::filesystem::file_size(shot), 640u * 480u / 2u);
  // The notice is gone and the bottom line is back.
  EXPECT_TRUE(rig.shows(47, 30, screen::colourGrey, "   "));
  EXPECT_TRUE(rig.shows(47, 33, screen::colourWhite, "Press any key"));
}

TEST_F(PerformanceScreen, ScreenshotThatCannotBeWrittenIsTheFileErrorEnding) {
  MeasuredProgram rig(true);
  // Without the owner's write right no file can be created here. The scratch directory's
  // destructor gives the rights back before it removes everything.
  std::filesystem::permissions(rig.directory.path(), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
  rig.keyAt(1 * second, scanF6, 0);
  rig.keyAt(2 * second, scanA, 'a');
  // The 0 is a return code: the program ended through DOS. Had the screen simply returned, show
  // would give nothing, which does not equal 0.
  EXPECT_EQ(show(rig), 0);
  EXPECT_EQ(rig.textRow(12).substr(12, 55), "*** File I/O Error - Disk full or Write-Protected ! ***");
}

}  // namespace
}  // namespace control
