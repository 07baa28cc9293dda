// Coincidence handling: a level that reaches the threshold after having been below it is counted on the
// screen, logged (with its check file when check files are on) and, with Auto-Exit, ends the program with the
// pattern's number.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "comparison_fixture.hpp"
#include "matching/coincidence.hpp"
#include "screen/colours.hpp"
#include "screen/comparison_screen_panel.hpp"
#include "storage/check_directories.hpp"
#include "storage/coincidence_log.hpp"

namespace matching {
namespace {

using testing::ComparisonRig;
using testing::occurrences;

// Feeds made-up levels straight into handleLevel and checks what each rise leaves behind in the
// channel counts, the log, the check files and on the screen. No sound is played and no pattern
// file is written, so SetUp prepares by hand what handling a level relies on: the list, the check
// directories and an open log.
struct Coincidences : ::testing::Test {
  // Patterns 3, 7 and 12 as channels 0..2, the log's Start entry written as comparison mode writes it.
  void SetUp() override {
    rig.state.list = ComparisonList{3, {3, 7, 12}};
    const std::vector<uint8_t> numbers{3, 7, 12};
    storage::createCheckDirectories(rig.pc.dos(), numbers);
    ASSERT_TRUE(storage::writeLogStart(rig.pc.dos(), rig.pc.bios(), rig.state.rowTail, 0, numbers, rig.catalogue));
    // Set only once the Start entry is on disk: a failed ASSERT above leaves SetUp early, and the
    // test body is then not run.
    rig.state.logOpen = 1;
  }

  // One block: the level of each channel in turn.
  void block(const std::vector<uint8_t>& levels) {
    // Channels go in ascending order, and an exception from one leaves the later ones unhandled.
    // Channels past the end of `levels` get no level in this block, so block({54}) touches channel
    // 0 alone.
    for (uint8_t k = 0; k < levels.size(); ++k) handleLevel(rig.ctx, levels[k], k);
  }

  ComparisonRig rig;
};

struct LevelSequence {
  const char* name;
  uint8_t threshold;
  std::vector<std::vector<uint8_t>> blocks;  // per block, the levels of channels 0..
  std::vector<uint16_t> counts;              // per channel
  // GoogleTest finds this friend by argument-dependent lookup and prints the case's name instead
  // of the struct's raw bytes.
  friend void PrintTo(const LevelSequence& sequence, std::ostream* out) { *out << sequence.name; }
};

class LevelSequences : public Coincidences, public ::testing::WithParamInterface<LevelSequence> {};

TEST_P(LevelSequences, CountOncePerRiseToTheThreshold) {
  const LevelSequence& sequence = GetParam();
  rig.settings.threshold = sequence.threshold;
  for (const auto& levels : sequence.blocks) block(levels);
  int total = 0;
  for (size_t k = 0; k < sequence.counts.size(); ++k) {
    EXPECT_EQ(rig.state.channels[k].coincidenceCount, sequence.counts[k]) << "channel " << k;
    total += sequence.counts[k];
  }
  const std::vector<uint8_t> log = rig.logBytes();
  // The literal is split because "C" is a hex digit and would otherwise be read as part of the
  // \xB3 escape. Comparing with the sum over all channels also catches a row from a channel that
  // should not have counted.
  EXPECT_EQ(occurrences(log, "\xB3" "Coincidence"), total);
  EXPECT_EQ(occurrences(log, "\xB3        Absent        \xB3"), total);
  EXPECT_EQ(rig.state.channels[0].currentLevel, sequence.blocks.back()[0]);
}

// In the first case 20 to 30 counts once, 35 adds nothing, 28 falls below 29, and 29 counts again:
// two. With threshold 0 no level can be below it, so each channel counts at its first block and
// never again. In the last case 29, 54, 29 is one stay, since equal to the threshold is not below
// it.
INSTANTIATE_TEST_SUITE_P(
    Coincidences, LevelSequences,
    ::testing::Values(LevelSequence{"RisesAtThirtyAndAtTwentyNine", 29, {{20}, {30}, {35}, {28}, {29}}, {2}},
                      LevelSequence{"ThresholdZeroCountsOnceAtTheFirstBlock", 0, {{0, 9, 54}, {3, 0, 0}, {54, 1, 0}},
                                    {1, 1, 1}},
                      LevelSequence{"ChannelsAreIndependent", 29, {{30, 10}, {10, 30}, {30, 10}, {30, 30}},
                                    {2, 2}},
                      LevelSequence{"TheLevelMustFallForOneBlock", 29, {{29}, {54}, {29}, {28}, {54}}, {2}}),
    [](const ::testing::TestParamInfo<LevelSequence>& info) { return std::string(info.param.name); });

TEST_F(Coincidences, TheCountGoesWhiteIntoItsPlaceOfThePanel) {
  rig.settings.threshold = 10;
  block({0, 0, 20});
  const platform::Picture& picture = rig.render();
  // Channel 2's count "   1" at row 3, column 36 of the panel: the digit in white.
  const screen::TextCell cell = screen::countPosition(2);
  EXPECT_EQ(screen::testing::cellRows(picture, cell.row, cell.column + 3, screen::colourWhite), screen::testing::fontGlyph('1'));
}

TEST_F(Coincidences, ACheckFileIsSavedAndNamedInTheRow) {
  rig.settings.checkFiles = 1;
  rig.settings.threshold = 10;
  block({0, 40});
  // Channel 1 is pattern 7, hence check007; the name is month, day, hour and minute of the rig's
  // start time, 20 November 10:12.
  const auto file = rig.directory / "checks/check007/11201012.wav";
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::file_size(file), storage::wavFileLength);
  const std::vector<uint8_t> log = rig.logBytes();
  EXPECT_EQ(occurrences(log, "\xB3\\check007\\11201012.wav\xB3"), 1);
  EXPECT_EQ(occurrences(log, "Absent"), 0);
}

TEST_F(Coincidences, WithAutoExitTheLowestChannelEndsTheProgramWithItsNumber) {
  rig.settings.autoExit = 1;
  rig.settings.threshold = 29;
  try {
    // Channel 0 stays below 29, channel 1 reaches it, and the quit hook throws before channel 2 is
    // handled, though its level is high enough too.
    block({10, 40, 40});
    FAIL() << "the Auto-Exit did not end the program";
  } catch (const testing::ProgramEnded& ended) {
    EXPECT_EQ(ended.code, 7);
  }
  const std::vector<uint8_t> log = rig.logBytes();
  EXPECT_EQ(occurrences(log, "\xB3" "Coincidence"), 1);
  EXPECT_EQ(occurrences(log, "Pattern-007"), 2);  // its row in the Start entry and the Coincidence row
  EXPECT_EQ(occurrences(log, "\xB3   Finish  \xB3"), 1);
  EXPECT_EQ(rig.state.channels[2].coincidenceCount, 0);
  EXPECT_EQ(rig.calls.restoreSystemTimer, 1);
  EXPECT_EQ(rig.calls.restoreCardVector, 1);
  EXPECT_EQ(rig.state.logOpen, 0);
  EXPECT_FALSE(rig.pc.card().transferRunning());
  // Drops the blanks that fill the row; for an all-blank row npos + 1 wraps to 0 and the result is
  // empty.
  const auto trimmed = [](std::string row) { return row.erase(row.find_last_not_of(' ') + 1); };
  EXPECT_EQ(trimmed(screen::testing::textRow(rig.pc, 20)), "Coincidence with the Pattern-007");
  EXPECT_EQ(trimmed(screen::testing::textRow(rig.pc, 21)), " Auto-Exit with ERRORLEVEL=007");
  // Column 29 is the first digit of "007" in that row; column 1 of the next row is the "A" of
  // "Auto-Exit".
  EXPECT_EQ(screen::testing::cellAttribute(rig.pc, 20, 29), screen::colourWhite);
  EXPECT_EQ(screen::testing::cellAttribute(rig.pc, 21, 1), screen::colourGrey);
}

TEST_F(Coincidences, ALogThatVanishedIsAFileErrorAlsoInAutoExit) {
  rig.settings.autoExit = 1;
  std::filesystem::remove(rig.directory / "listing.lst");
  // The exception type matters: FileErrorExit rather than ProgramEnded shows that the file error
  // wins over the Auto-Exit.
  EXPECT_THROW(block({54}), testing::FileErrorExit);
  EXPECT_EQ(rig.state.logOpen, 0);
  EXPECT_FALSE(std::filesystem::exists(rig.directory / "listing.lst"));
}

TEST_F(Coincidences, ACheckFileThatCannotBeWrittenIsAFileError) {
  rig.settings.checkFiles = 1;
  // Channel 0 is pattern 3, so this takes away the directory its check file needs.
  std::filesystem::remove_all(rig.directory / "checks/check003");
  EXPECT_THROW(block({54}), testing::FileErrorExit);
  // A failed check file leaves no Coincidence row behind in the log.
  EXPECT_EQ(occurrences(rig.logBytes(), "Coincidence"), 0);
}

}  // namespace
}  // namespace matching
