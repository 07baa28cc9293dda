// Comparison mode on the assembled PC: patterns found in the live input where their sound occurs and nowhere
// else, the refusal of an unusable pattern, the start's choices (one pattern without MMX, check directories,
// vertical synchronisation), the loop's keys, the standing picture without scrolling, and the log's entries
// however the run ends.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "comparison_fixture.hpp"
#include "matching/comparison.hpp"
#include "matching/comparison_keys.hpp"
#include "matching/match_level.hpp"
#include "matching/sound_steps.hpp"
#include "screen/colours.hpp"
#include "storage/bmp_layout.hpp"
#include "screen/comparison_screen_diagrams.hpp"
#include "screen/comparison_screen_panel.hpp"

namespace matching {
namespace {

using testing::ComparisonRig;
using testing::noise;
using testing::occurrences;
using testing::samplesPerSecond;

constexpr size_t patternLength = 18432;

std::vector<int16_t> joined(std::initializer_list<std::vector<int16_t>> parts) {
  std::vector<int16_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<int16_t> seconds(uint32_t seed, double duration) {
  return noise(seed, static_cast<size_t>(duration * samplesPerSecond));
}

const std::vector<int16_t> doorBell = noise(1, patternLength);
const std::vector<int16_t> kettle = noise(2, patternLength);

// A text cell of the status panel as the screen shows it: panel row r at screen lines 337 + 10r.
screen::testing::Glyph panelCell(const platform::Picture& picture, uint8_t row, uint8_t column, uint8_t colour) {
  screen::testing::Glyph rows{};
  for (int line = 0; line < 10; ++line) {
    for (int x = 0; x < 8; ++x) {
      if (picture.at(static_cast<uint16_t>(column * 8 + x), static_cast<uint16_t>(337 + row * 10 + line)) == colour) {
        rows[static_cast<size_t>(line)] = static_cast<uint8_t>(rows[static_cast<size_t>(line)] | (0x80 >> x));
      }
    }
  }
  return rows;
}

// The log's Coincidence rows, each as its Remark cell's first eleven characters and its time.
std::vector<std::string> coincidenceRows(const std::vector<uint8_t>& log) {
  std::vector<std::string> rows;
  const std::string text(log.begin(), log.end());
  const std::string head = "\xB3" "Coincidence\xB3";
  for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
    const size_t time = at + head.size() + 7;    // after the Source cell and its bar
    const size_t remark = time + 8 + 1 + 11 + 1;  // after the time, the date and their bars
    rows.push_back(text.substr(remark, 11) + " " + text.substr(time, 8));
  }
  return rows;
}

TEST(ComparisonRuns, APatternIsFoundWhereItsSoundOccursAndEndsTheRunWithItsNumber) {
  ComparisonRig rig(joined({seconds(10, 10.0), doorBell, seconds(11, 5.0)}));
  rig.writePattern(5, doorBell);
  rig.settings.autoExit = 1;
  rig.settings.checkFiles = 1;
  rig.escapeAt(16.0);  // the run must have ended by then: Esc ends one that missed the sound
  try {
    runComparison(rig.ctx);
    FAIL() << "no Auto-Exit";
  } catch (const testing::ProgramEnded& ended) {
    EXPECT_EQ(ended.code, 5);
  }
  // The sound ends at 13.0 s; the block that holds its end arrives within a block period.
  EXPECT_GE(rig.secondsNow(), 13.0);
  EXPECT_LT(rig.secondsNow(), 13.0 + 2.0 / 24);
  EXPECT_EQ(coincidenceRows(rig.logBytes()), std::vector<std::string>{"Pattern-005 10:12:26"});

  // The check file holds the last 3.0 s before the coincidence: the sound, less the few samples of the block
  // that went on past its end, with the running DC mean taken off (it changes once a second, so the
  // differences of neighbouring samples agree everywhere but at the few updates of the mean).
  const auto file = rig.directory / "checks/check005/11201012.wav";
  const std::vector<uint8_t> bytes = storage::testing_support::readBytes(file);
  ASSERT_EQ(bytes.size(), storage::wavFileLength);
  std::vector<int16_t> check(patternLength);
  storage::decodeSamples(std::span<const uint8_t>(bytes).subspan(storage::wavHeaderSize, storage::wavDataSize), check);
  const matching_test::StepAgreement best = matching_test::bestStepAgreement(check, doorBell);
  EXPECT_GE(best.steps + 4, patternLength - 1 - best.offset);
}

// One sound saved twice is heard by both channels in the same block: the channels are handled in list order,
// so Auto-Exit ends with the lower number.
TEST(ComparisonRuns, WithAutoExitTwoPatternsHeardInOneBlockEndWithTheLowerNumber) {
  ComparisonRig rig(joined({seconds(12, 4.0), doorBell, seconds(13, 3.0)}));
  rig.writePattern(2, doorBell);
  rig.writePattern(5, doorBell);
  rig.settings.autoExit = 1;
  rig.escapeAt(9.0);
  try {
    runComparison(rig.ctx);
    FAIL() << "no Auto-Exit";
  } catch (const testing::ProgramEnded& ended) {
    EXPECT_EQ(ended.code, 2);
  }
  EXPECT_EQ(coincidenceRows(rig.logBytes()), std::vector<std::string>{"Pattern-002 10:12:20"});
}

// At 2.0 and 2.5 s the counts are smaller than at 3.0 s and the level is scaled up to the common scale: the
// loop stores the level of the length being compared. The sound is the pattern's with half as much other
// noise mixed in, so that the levels stand between 0 and the top of the scale, where the scaling shows.
TEST(ComparisonRuns, AtTheShorterLengthsTheLoopStoresTheLevelOfThatLength) {
  std::vector<int16_t> blurred = doorBell;
  const std::vector<int16_t> other = noise(40, patternLength);
  for (size_t i = 0; i < blurred.size(); ++i) blurred[i] = static_cast<int16_t>((2 * blurred[i] + other[i]) / 3);
  for (const uint16_t blocks : {48, 60}) {
    SCOPED_TRACE(::testing::Message() << blocks << " blocks");
    ComparisonRig rig(joined({seconds(14, 4.0), blurred, seconds(15, 2.0)}));
    rig.writePattern(1, doorBell);
    rig.settings.durationBlocks = blocks;
    rig.settings.threshold = maxMatchLevel;
    ASSERT_TRUE(startComparison(rig.ctx));
    uint8_t peak = 0;
    uint8_t peakAt72 = 0;
    while (rig.secondsNow() < 9.0) {
      ASSERT_TRUE(comparisonTurn(rig.ctx));
      const MatchChannel& figures = rig.correlation.channels[0];
      ASSERT_EQ(rig.state.channels[0].currentLevel, matchLevel(figures, blocks)) << "at " << rig.secondsNow() << " s";
      if (rig.state.channels[0].currentLevel > peak) {
        peak = rig.state.channels[0].currentLevel;
        peakAt72 = matchLevel(figures, 72);
      }
    }
    EXPECT_GT(peak, peakAt72);
    EXPECT_LT(peak, maxMatchLevel);
  }
}

TEST(ComparisonRuns, TwoPatternsAreEachFoundOnlyWhereTheirSoundOccurs) {
  ComparisonRig rig(joined({seconds(20, 6.0), doorBell, seconds(21, 6.0), kettle, seconds(22, 3.0)}));
  rig.writePattern(1, doorBell);
  rig.writePattern(2, kettle);
  rig.escapeAt(21.0);
  EXPECT_EQ(runComparison(rig.ctx), ComparisonExit::escape);
  EXPECT_EQ(coincidenceRows(rig.logBytes()),
            (std::vector<std::string>{"Pattern-001 10:12:22", "Pattern-002 10:12:31"}));
  EXPECT_EQ(rig.state.channels[0].coincidenceCount, 1);
  EXPECT_EQ(rig.state.channels[1].coincidenceCount, 1);
}

TEST(ComparisonRuns, SilenceGivesNoCoincidenceAndEscWritesTheFinishEntry) {
  ComparisonRig rig;
  rig.writePattern(9, doorBell);
  rig.escapeAt(4.0);
  EXPECT_EQ(runComparison(rig.ctx), ComparisonExit::escape);
  const std::vector<uint8_t> log = rig.logBytes();
  EXPECT_EQ(occurrences(log, "Coincidence"), 0);
  EXPECT_EQ(occurrences(log, "\xB3   Start   \xB3"), 1);
  EXPECT_EQ(occurrences(log, "\xB3   Finish  \xB3"), 1);
  EXPECT_EQ(rig.state.logOpen, 0);
  EXPECT_EQ(rig.calls.startMeasureTimer, 1);
  EXPECT_EQ(rig.calls.restoreSystemTimer, 1);
  EXPECT_TRUE(rig.pc.card().transferPaused());

  // The next start writes a whole new table.
  rig.escapeAt(rig.secondsNow() + 1.0);
  EXPECT_EQ(runComparison(rig.ctx), ComparisonExit::escape);
  const std::vector<uint8_t> twice = rig.logBytes();
  EXPECT_EQ(occurrences(twice, "\xB3   Start   \xB3"), 2);
  EXPECT_EQ(occurrences(twice, "\xB3   Finish  \xB3"), 2);
}

TEST(ComparisonRuns, ARefusedPatternShowsItsMessageAndChangesNothing) {
  ComparisonRig rig;
  rig.writePattern(2, doorBell);
  rig.writePattern(4, std::vector<int16_t>(patternLength, 300));  // silence with an offset
  rig.writePattern(6, kettle);
  rig.keyAt(1.0, 0x39, ' ');
  // The message stands until the key; then the screen is cleared for the manager.
  std::optional<screen::testing::Glyph> digit;
  rig.pc.machine().clock().scheduleAt(static_cast<platform::Nanoseconds>(0.9e9), [&] {
    digit = screen::testing::cellRows(rig.render(), 14, 44, screen::colourLightRed);
  });
  EXPECT_EQ(runComparison(rig.ctx), ComparisonExit::refusedPattern);
  ASSERT_TRUE(digit.has_value());
  EXPECT_EQ(*digit, screen::testing::fontGlyph('4'));  // "Sorry, but Your Pattern-004 ..."
  EXPECT_GE(rig.secondsNow(), 1.0);
  for (const uint8_t n : {2, 4, 6}) EXPECT_TRUE(storage::isMarked(rig.catalogue, n)) << int(n);
  EXPECT_FALSE(std::filesystem::exists(rig.directory / "listing.lst"));
  EXPECT_FALSE(std::filesystem::exists(rig.directory / "checks"));
  EXPECT_EQ(rig.calls.startMeasureTimer, 0);
  EXPECT_EQ(rig.state.logOpen, 0);
  const platform::Picture& cleared = rig.render();
  EXPECT_EQ(std::count(cleared.pixels.begin(), cleared.pixels.end(), 0), 640 * 480);
}

TEST(ComparisonStart, WithoutMmxOnlyTheLowestMarkedPatternIsCompared) {
  ComparisonRig rig({}, false);
  rig.writePattern(3, doorBell);
  rig.writePattern(7, kettle);
  storage::setMarked(rig.catalogue, 7);
  ASSERT_TRUE(startComparison(rig.ctx));
  EXPECT_EQ(rig.state.list.count, 1);
  EXPECT_EQ(rig.state.list.patterns[0], 3);
  EXPECT_EQ(rig.state.routine, CorrelationRoutine::plain);
  EXPECT_TRUE(storage::isMarked(rig.catalogue, 3));
  EXPECT_FALSE(storage::isMarked(rig.catalogue, 7));
  // "MMX request" in the slots of the channels that are not compared: the "M" of channel 6's, text cell
  // (17, 68) of video memory, is screen line 170 - 143 = 27 of the diagrams.
  const platform::Picture& picture = rig.render();
  for (int line = 0; line < 10; ++line) {
    uint8_t bits = 0;
    for (int x = 0; x < 8; ++x) {
      if (picture.at(static_cast<uint16_t>(68 * 8 + x), static_cast<uint16_t>(27 + line)) == screen::colourWhite) {
        bits = static_cast<uint8_t>(bits | (0x80 >> x));
      }
    }
    EXPECT_EQ(bits, screen::testing::fontGlyph('M')[static_cast<size_t>(line)]) << line;
  }
}

TEST(ComparisonStart, CheckDirectoriesAreMadeAtEveryStartAlsoWithCheckFilesOff) {
  ComparisonRig rig;
  rig.writePattern(8, doorBell);
  rig.writePattern(200, kettle);
  ASSERT_EQ(rig.settings.checkFiles, 0);
  ASSERT_TRUE(startComparison(rig.ctx));
  EXPECT_TRUE(std::filesystem::is_directory(rig.directory / "checks/check008"));
  EXPECT_TRUE(std::filesystem::is_directory(rig.directory / "checks/check200"));
  EXPECT_EQ(rig.state.routine, CorrelationRoutine::mmx);
}

struct VertSyncCase {
  uint16_t performance;
  uint8_t vertSync;
};
class VertSyncChoice : public ::testing::TestWithParam<VertSyncCase> {};

TEST_P(VertSyncChoice, FollowsTheMeasuredPerformance) {
  ComparisonRig rig;
  rig.writePattern(1, doorBell);
  rig.measuredPerformance = GetParam().performance;
  ASSERT_TRUE(startComparison(rig.ctx));
  EXPECT_EQ(rig.state.screen.diagrams.vertSync, GetParam().vertSync);
}
INSTANTIATE_TEST_SUITE_P(ComparisonStart, VertSyncChoice,
                         ::testing::Values(VertSyncCase{155, 1}, VertSyncCase{154, 0}, VertSyncCase{2000, 1},
                                           VertSyncCase{0, 0}));

struct ComparisonKeys : ::testing::Test {
  void SetUp() override {
    rig.writePattern(1, doorBell);
    ASSERT_TRUE(startComparison(rig.ctx));
  }
  KeyOutcome press(uint8_t character, uint8_t scanCode = 0) {
    return handleComparisonKey(rig.ctx, screen::Key{scanCode, character});
  }
  ComparisonRig rig;
};

struct SettingKey {
  uint8_t character;
  uint8_t matching::RunSettings::*field;
  int change;
};
class SettingKeys : public ComparisonKeys, public ::testing::WithParamInterface<SettingKey> {};

TEST_P(SettingKeys, StepTheirSettingWithinItsRange) {
  const SettingKey& key = GetParam();
  uint8_t& field = rig.settings.*key.field;
  field = 10;
  press(key.character);
  EXPECT_EQ(field, 10 + key.change);
  // At the ends of the range nothing changes and nothing is drawn.
  field = key.change > 0 ? 31 : 0;
  const uint64_t drawn = rig.pc.vga().generation();
  press(key.character);
  EXPECT_EQ(field, key.change > 0 ? 31 : 0);
  EXPECT_EQ(rig.pc.vga().generation(), drawn);
}
INSTANTIATE_TEST_SUITE_P(ComparisonKeys, SettingKeys,
                         ::testing::Values(SettingKey{'>', &RunSettings::inputVolume, +1},
                                           SettingKey{'.', &RunSettings::inputVolume, +1},
                                           SettingKey{'<', &RunSettings::inputVolume, -1},
                                           SettingKey{',', &RunSettings::inputVolume, -1},
                                           SettingKey{']', &RunSettings::outputVolume, +1},
                                           SettingKey{'}', &RunSettings::outputVolume, +1},
                                           SettingKey{'[', &RunSettings::outputVolume, -1},
                                           SettingKey{'{', &RunSettings::outputVolume, -1}));

TEST_F(ComparisonKeys, TheArrowsMoveTheThresholdBetweenZeroAnd54) {
  rig.settings.threshold = 53;
  press(0, screen::scan_code::up);
  EXPECT_EQ(rig.settings.threshold, 54);
  const uint64_t drawn = rig.pc.vga().generation();
  press(0, screen::scan_code::up);
  EXPECT_EQ(rig.settings.threshold, 54);
  EXPECT_EQ(rig.pc.vga().generation(), drawn);
  rig.settings.threshold = 0;
  press(0, screen::scan_code::down);
  EXPECT_EQ(rig.settings.threshold, 0);
  EXPECT_EQ(rig.pc.vga().generation(), drawn);
  press(0, screen::scan_code::up);
  EXPECT_EQ(rig.settings.threshold, 1);
}

TEST_F(ComparisonKeys, SourceLengthAndSwitchesGoRound) {
  std::vector<uint8_t> sources;
  for (int i = 0; i < 3; ++i) {
    press('s');
    sources.push_back(rig.settings.signalSource);
  }
  EXPECT_EQ(sources, (std::vector<uint8_t>{1, 2, 0}));
  std::vector<uint16_t> lengths;
  for (const uint8_t key : {'L', 'l', 'L'}) {
    press(key);
    lengths.push_back(rig.settings.durationBlocks);
  }
  EXPECT_EQ(lengths, (std::vector<uint16_t>{48, 60, 72}));
  for (const uint8_t key : {'c', 'A', 'g', 'V'}) press(key);
  EXPECT_EQ(rig.settings.checkFiles, 1);
  EXPECT_EQ(rig.settings.autoExit, 1);
  EXPECT_EQ(rig.settings.scrollDiagrams, 0);
  EXPECT_EQ(rig.state.screen.diagrams.vertSync, 1);
  EXPECT_EQ(press(27), KeyOutcome::leave);
  EXPECT_EQ(press('x'), KeyOutcome::done);
}

TEST_F(ComparisonKeys, SeveralKeysWithinOneBlockAreHandledOnce) {
  const uint8_t before = rig.settings.inputVolume;
  for (int i = 0; i < 3; ++i) rig.pc.bios().pushKey(0x34, '.');
  ASSERT_TRUE(comparisonTurn(rig.ctx));
  EXPECT_EQ(rig.settings.inputVolume, before + 1);
  EXPECT_FALSE(rig.pc.bios().checkKeystroke().has_value());
}

TEST_F(ComparisonKeys, F5RedrawsThePanelFromTheCountsAndRestartsTheDcEstimate) {
  rig.state.channels[0].coincidenceCount = 3;
  rig.managerDcMean = 77;
  rig.conditioning.dcEstimate.blocksToMean = 5;
  press(0, screen::scan_code::f5);
  EXPECT_EQ(rig.conditioning.dcEstimate.captureMean, 77);
  EXPECT_EQ(rig.conditioning.dcEstimate.blocksToMean, 24);
  EXPECT_EQ(rig.conditioning.dcEstimate.captureSum, 0);
  const screen::TextCell cell = screen::countPosition(0);
  const platform::Picture& picture = rig.render();
  EXPECT_EQ(panelCell(picture, cell.row, static_cast<uint8_t>(cell.column + 3), screen::colourWhite),
            screen::testing::fontGlyph('3'));
}

TEST_F(ComparisonKeys, F6SavesTheScreenAndSkipsThePerformanceFigure) {
  EXPECT_EQ(press(0, screen::scan_code::f6), KeyOutcome::screenshot);
  EXPECT_EQ(std::filesystem::file_size(rig.directory / "orvanne.bmp"), storage::bmpFileLength);
}

TEST(ComparisonLoop, WithoutScrollingThePictureStandsWhileThePanelGoesOn) {
  ComparisonRig rig(seconds(30, 6.0));
  rig.writePattern(1, doorBell);
  rig.settings.scrollDiagrams = 0;
  rig.settings.threshold = 0;  // every channel counts one coincidence at its first block
  // Every block takes 60000 timer clocks: 4971583 / 60000 - 5 = 77, shown in light red.
  uint32_t clocks = 0;
  rig.preciseTime = [&clocks] { return clocks += 60000; };
  ASSERT_TRUE(startComparison(rig.ctx));
  const std::vector<uint8_t> before(rig.render().pixels.begin(), rig.render().pixels.begin() + 640 * 337);
  const uint32_t position = rig.state.screen.diagrams.scrollPosition;
  for (int turn = 0; turn < 3 * 24; ++turn) ASSERT_TRUE(comparisonTurn(rig.ctx));
  const platform::Picture& after = rig.render();
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.pixels.begin()));
  EXPECT_EQ(rig.state.screen.diagrams.scrollPosition, position);
  // Levels and coincidences go on: the count of channel 0 stands in its place, white.
  EXPECT_EQ(rig.state.channels[0].coincidenceCount, 1);
  EXPECT_EQ(occurrences(rig.logBytes(), "\xB3" "Coincidence"), 1);
  EXPECT_EQ(panelCell(after, 1, 39, screen::colourWhite), screen::testing::fontGlyph('1'));
  // The Now line follows the clock, refreshed once a second: three seconds on from the start stamp, or two
  // when the last refresh came just before the third second began.
  const std::string nowLine(rig.state.rowTail.text.begin() + 1, rig.state.rowTail.text.begin() + 9);
  EXPECT_TRUE(nowLine == "10:12:15" || nowLine == "10:12:16") << nowLine;
  // The performance figure " 77" at (11, 22) of the panel, light red.
  EXPECT_EQ(panelCell(after, 11, 24, screen::colourLightRed), screen::testing::fontGlyph('7'));
  EXPECT_EQ(panelCell(after, 11, 25, screen::colourLightRed), screen::testing::fontGlyph('7'));
}

TEST(ComparisonLoop, TheFinishEntryOfACloseRequestIsWrittenOnce) {
  ComparisonRig rig;
  rig.writePattern(1, doorBell);
  ASSERT_TRUE(startComparison(rig.ctx));
  ASSERT_TRUE(comparisonTurn(rig.ctx));
  writeFinishIfComparing(rig.ctx);
  writeFinishIfComparing(rig.ctx);
  EXPECT_EQ(occurrences(rig.logBytes(), "\xB3   Finish  \xB3"), 1);
}

}  // namespace
}  // namespace matching
