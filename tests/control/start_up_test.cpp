// The entry and start-up on an assembled PC: the banner and the usage text, the hardware report, what is
// taken over and given back, the catalogue with the ordered patterns, the table position, the spoken prompt
// and its end, the measurements and the first screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "control/program_rig.hpp"
#include "control/close_request.hpp"
#include "control/endings.hpp"
#include "control/start_up.hpp"
#include "soundcard/card_config.hpp"
#include "storage/pattern_catalogue.hpp"

namespace control {
namespace {

using testing::FoundHardware;
using testing::ProgramRig;
using testing::second;

// The test passes each scan code together with the character 'a', as a PC keyboard would deliver
// the pair.
constexpr uint8_t scanA = 0x1E;
constexpr uint16_t dspWrite = 0x220 + soundcard::dspWritePort;
constexpr uint8_t dspPlay8Bit = 0xC0;  // the voice prompt's output command

// What one run left behind. ended holds the exit code when the program ended itself and is empty
// when start-up returned. next has a meaning only in the second case, because otherwise it still
// has its initial value managerFull; so the tests look at ended first.
struct StartUpResult {
  std::optional<uint8_t> ended;
  NextScreen next = NextScreen::managerFull;
};

// Runs entry and start-up in the order the program needs, with the close handler in place before
// either. Keys, clicks, close requests and pattern files must be set up on the rig before this
// call, as it returns only when the run is over. If the program ends inside the lambda, the
// assignment to result.next never happens.
StartUpResult startWith(ProgramRig& rig, std::string_view tail) {
  StartUpResult result;
  installCloseHandler(rig.program);
  result.ended = rig.runToEnd([&] {
    enterProgram(rig.program, tail);
    result.next = startUp(rig.program);
  });
  return result;
}

// Screen rows come padded with blanks. Only the right end is cut, so the indentation stays part of
// each comparison, and a row of blanks becomes "".
std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Lists the marks in ascending order, whatever order they were asked for: /p9,3 reads back as 3,
// 9. The counter is wider than uint8_t because an 8-bit value can never exceed 255 and the loop
// would not end.
std::vector<uint8_t> markedPatterns(const storage::PatternCatalogue& catalogue) {
  std::vector<uint8_t> marked;
  for (unsigned n = 1; n <= 255; ++n) {
    if (storage::isMarked(catalogue, static_cast<uint8_t>(n))) marked.push_back(static_cast<uint8_t>(n));
  }
  return marked;
}

// The usage text has 18 lines; its first stands on row 5, so its last, the default options, stands
// on row 22.
TEST(Entry, BadCommandLineShowsUsageBelowTheBannerAndEndsWithZero) {
  ProgramRig rig;
  const StartUpResult result = startWith(rig, " /x");
  ASSERT_EQ(result.ended, 0);
  EXPECT_EQ(trimmed(rig.textRow(1)), std::string(21, ' ') + "Orvanne  v6.1");
  // After 21 blanks the name fills columns 21 to 27, and the version starts at column 30. The two
  // checks therefore see bright white for the name and normal grey for the version.
  EXPECT_EQ(rig.textAttribute(1, 21), 0x0F);
  EXPECT_EQ(rig.textAttribute(1, 30), 0x07);
  EXPECT_EQ(trimmed(rig.textRow(3)), "  " + std::string(cardRequirement));
  EXPECT_EQ(trimmed(rig.textRow(5)), "Valid command line options are:");
  EXPECT_EQ(trimmed(rig.textRow(22)), "  /sL /v22 /o22 /t29 /d30 /p1,2,.(first 12 existings patterns are ordered)");
  // Nothing was taken over: no mixer access at all.
  EXPECT_TRUE(rig.writesTo(0x224).empty());
}

TEST(Entry, CommandTailIsCutAt127Characters) {
  // A valid option whose letter stands at position 128 would make the tail invalid if it were read.
  ProgramRig rig;
  const std::string tail = " " + std::string(126, 'x') + "/x";
  rig.keyAt(1 * second, scanA, 'a');
  // The string has 129 characters: the option, filler up to the 127th, the slash as the 128th and
  // its letter as the 129th. The filler is ignored as text after /t30. A cut just one character
  // later would leave a bare slash, which the parser refuses too.
  const StartUpResult result = startWith(rig, " /t30" + tail.substr(5));
  EXPECT_FALSE(result.ended.has_value());
}

// One set of hardware and the report it must give. An empty found means that everything is
// present. markLimit is how many patterns may be marked: 12 with MMX, 1 without.
struct ReportCase {
  const char* name;
  FoundHardware found;
  const char* mouseLine;
  const char* mmxLine;
  uint8_t markLimit;
};

class HardwareReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(HardwareReport, MouseAndMmxLinesAndTheMarkLimit) {
  const ReportCase& c = GetParam();
  ProgramRig rig(c.found);
  // The voice prompt waits for a key or a click, so a run that gets that far needs one scheduled.
  // One second is before the first spoken prompt at 1.98 s.
  rig.keyAt(1 * second, scanA, 'a');
  const StartUpResult result = startWith(rig, "");
  ASSERT_FALSE(result.ended.has_value());
  EXPECT_EQ(trimmed(rig.textRow(6)), c.mouseLine);
  EXPECT_EQ(trimmed(rig.textRow(7)), c.mmxLine);
  EXPECT_EQ(trimmed(rig.textRow(8)), "      Sound Blaster 16 = Present");
  EXPECT_EQ(rig.program.catalogue.markLimit, c.markLimit);
  // The expected flag is derived from the mark limit, so the two cannot disagree in the table of
  // cases.
  EXPECT_EQ(rig.program.hasMmx, c.markLimit == 12 ? 1 : 0);
  // Presence of the mouse is stored as 0xFF, not as 1.
  EXPECT_EQ(rig.program.screen.mousePresent, c.found.mouse ? 0xFF : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HardwareReport,
    ::testing::Values(ReportCase{"all", {}, " Detect:         Mouse = Present", "           MMX support = Present", 12},
                      ReportCase{"noMouse", {.mouse = false}, " Detect:         Mouse = Not Present",
                                 "           MMX support = Present", 12},
                      ReportCase{"noMmx", {.mmx = false}, " Detect:         Mouse = Present",
                                 "           MMX support = Not Present", 1}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

TEST(StartUp, ContactLinesAndThePromptTextStandBelowTheReport) {
  ProgramRig rig;
  rig.keyAt(1 * second, scanA, 'a');
  ASSERT_FALSE(startWith(rig, "").ended.has_value());
  // Both contact lines are compared at full width without trimming, so the constants must be
  // exactly 70 and 23 characters long, blanks included.
  EXPECT_EQ(rig.textRow(20).substr(5, 70), contactWebLine);
  EXPECT_EQ(rig.textRow(21).substr(39, 23), contactMailLine);
  EXPECT_EQ(trimmed(rig.textRow(24)), std::string(15, ' ') + std::string(promptRequest));
  EXPECT_EQ(rig.textAttribute(24, 15), 0x0F);
}

// No key is scheduled here: the run has to end by itself, without waiting. Vector 0x0D belongs to
// IRQ 5 on a PC.
TEST(StartUp, WithoutACardTheReportEndsTheRunWithZeroAndNothingIsTaken) {
  ProgramRig rig(FoundHardware{.card = false});
  const platform::InterruptHandler* before = &rig.pc.machine().vector(0x0D);
  const StartUpResult result = startWith(rig, "");
  ASSERT_EQ(result.ended, 0);
  EXPECT_EQ(trimmed(rig.textRow(8)), "*** Failed to reset DSP: Sound Blaster 16 not detected !");
  EXPECT_EQ(rig.program.takenOver, TakeOver::nothing);
  EXPECT_EQ(&rig.pc.machine().vector(0x0D), before);
  EXPECT_TRUE(rig.writesTo(0x224).empty());
}

// Files present and options given, with the marks and table position they must lead to. marked is
// in ascending order, to match markedPatterns.
struct OrderCase {
  const char* name;
  bool mmx;
  std::vector<uint8_t> present;
  const char* tail;
  std::vector<uint8_t> marked;
  uint8_t tableTop;
};

class PatternOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(PatternOrder, MarksAndTablePosition) {
  const OrderCase& c = GetParam();
  ProgramRig rig(FoundHardware{.mmx = c.mmx});
  for (uint8_t n : c.present) rig.writePatternFile(n);
  rig.keyAt(1 * second, scanA, 'a');
  const StartUpResult result = startWith(rig, c.tail);
  ASSERT_FALSE(result.ended.has_value());
  EXPECT_EQ(result.next, NextScreen::managerFull);
  EXPECT_EQ(markedPatterns(rig.program.catalogue), c.marked);
  EXPECT_EQ(rig.program.manager.tableTop, c.tableTop);
  // The list from the command line is used up once the marks are set: /p9,3 fills two entries, and
  // none remain after start-up.
  EXPECT_EQ(rig.program.settings.orderedCount, 0);
}

// Without /p the lowest numbers are marked up to the limit, so of thirteen files 41 stays
// unmarked. With a limit of one, /p9,3 keeps 9, the first ordered and not the lowest. The table
// starts at the lowest mark, or at 1 without marks, except in the last case: 250 gives 244, from
// which twelve numbers reach 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, PatternOrder,
    ::testing::Values(
        OrderCase{"nothingAtAll", true, {}, "", {}, 1},
        OrderCase{"nothingWithoutMmx", false, {}, "", {}, 1},
        OrderCase{"firstTwelveByDefault", true, {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41}, "",
                  {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37}, 2},
        OrderCase{"lowestOneWithoutMmx", false, {4, 9, 12}, "", {4}, 4},
        OrderCase{"orderedWithMmx", true, {1, 3, 9}, " /p9,3", {3, 9}, 3},
        OrderCase{"orderedWithoutMmx", false, {1, 3, 9}, " /p9,3", {9}, 9},
        OrderCase{"duplicateOrdered", true, {3, 9}, " /p3,3", {3}, 3},
        OrderCase{"lateTableTop", true, {250, 252}, "", {250, 252}, 244}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// A pattern file counts only with its exact size: one byte less or more leaves the slot empty. The
// directory and the link to nowhere check that the scan survives entries whose size cannot be read
// as a file's. Pattern 5 keeps its number although the four places before it are empty.
TEST(StartUp, ForeignFilesInPatternPlacesAreEmptySlots) {
  ProgramRig rig;
  rig.writePatternFile(1, testing::patternFileBytes - 1);
  rig.writePatternFile(2, testing::patternFileBytes + 1);
  std::filesystem::create_directories(rig.directory.path() / "patterns" / "patt003.wav");
  std::filesystem::create_symlink(rig.directory.path() / "nowhere", rig.directory.path() / "patterns" / "patt004.wav");
  rig.writePatternFile(5);
  rig.keyAt(1 * second, scanA, 'a');
  ASSERT_FALSE(startWith(rig, "").ended.has_value());
  EXPECT_EQ(storage::countExisting(rig.program.catalogue), 1);
  EXPECT_EQ(markedPatterns(rig.program.catalogue), std::vector<uint8_t>{5});
}

struct MissingCase {
  const char* name;
  std::vector<uint8_t> present;
  const char* tail;
};

class MissingOrdered : public ::testing::TestWithParam<MissingCase> {};

// The key comes at 3 s, so a run that ended earlier would show that the messages did not wait for
// it.
TEST_P(MissingOrdered, TwoMessagesAKeyAndZeroWithTheMixerGivenBack) {
  const MissingCase& c = GetParam();
  ProgramRig rig;
  for (uint8_t n : c.present) rig.writePatternFile(n);
  rig.keyAt(3 * second, scanA, 'a');
  const StartUpResult result = startWith(rig, c.tail);
  ASSERT_EQ(result.ended, 0);
  EXPECT_EQ(trimmed(rig.textRow(12)), std::string(20, ' ') + std::string(orderedMissing));
  EXPECT_EQ(trimmed(rig.textRow(13)), std::string(21, ' ') + std::string(orderedAdvice));
  EXPECT_EQ(trimmed(rig.textRow(8)), "");  // the screen was cleared for them
  EXPECT_GE(rig.pc.machine().now(), 3 * second);  // it waited for the key
  // restoreAndQuit wrote all 67 saved registers back, in ascending order, after the save.
  const std::vector<uint8_t> indexes = rig.writesTo(0x224);
  // Port 0x224 takes the register index, so the last 67 writes must be 0x04 up to 0x04 + 66 =
  // 0x46. Counting from the end skips the indexes written by the save, and also fails if anything
  // selects a mixer register after the restore.
  ASSERT_GE(indexes.size(), 67u);
  for (uint8_t k = 0; k < 67; ++k) EXPECT_EQ(indexes[indexes.size() - 67 + k], 0x04 + k);
}

// One missing pattern is enough: 9 exists, but 3 does not. /i without any pattern ends the same
// way, while an empty directory without /i leads to the manager.
INSTANTIATE_TEST_SUITE_P(Cases, MissingOrdered,
                         ::testing::Values(MissingCase{"orderedMissing", {1, 2}, " /p7"},
                                           MissingCase{"oneOfTwoMissing", {9}, " /p9,3"},
                                           MissingCase{"immediateWithoutPatterns", {}, " /i"}),
                         [](const ::testing::TestParamInfo<MissingCase>& info) {
                           return std::string(info.param.name);
                         });

// Nothing is scheduled, so the run can only finish if no step waits for the user. /d25 is kept as
// 60 blocks, 24 for each unit of 10.
TEST(StartUp, ImmediateComparisonSkipsThePromptAndMeasuresAllLengths) {
  ProgramRig rig;
  rig.writePatternFile(1);
  rig.writePatternFile(2);
  const StartUpResult result = startWith(rig, " /i /d25");
  ASSERT_FALSE(result.ended.has_value());
  EXPECT_EQ(result.next, NextScreen::comparison);
  EXPECT_EQ(markedPatterns(rig.program.catalogue), (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(rig.program.settings.durationBlocks, 60);
  for (const PerformanceRow& row : rig.program.performance.rows) {
    for (uint16_t figure : row) EXPECT_GT(figure, 0);
  }
  // No prompt and no wait: machine time hardly moved.
  EXPECT_EQ(std::ranges::count(rig.writesTo(dspWrite), dspPlay8Bit), 0);
  EXPECT_LT(rig.pc.machine().now(), 1 * second);
}

// With one mark at most, only index 0 of each row, the figure for one pattern, is filled; the
// others must stay zero.
TEST(StartUp, WithoutMmxOnlyTheOnePatternFigureIsMeasured) {
  ProgramRig rig(FoundHardware{.mmx = false});
  rig.keyAt(1 * second, scanA, 'a');
  ASSERT_FALSE(startWith(rig, "").ended.has_value());
  for (const PerformanceRow& row : rig.program.performance.rows) {
    EXPECT_GT(row[0], 0);
    for (std::size_t k = 1; k < row.size(); ++k) EXPECT_EQ(row[k], 0);
  }
}

// The reaction time counts from the start of the machine. The first prompt lasts from 1.98 s to
// 7.98 s and the second starts at 11.94 s. So 4 s falls into the first, 10 s into the pause after
// it, and 13 s into the second.
struct PromptCase {
  const char* name;
  bool click;
  platform::Nanoseconds reaction;
  std::size_t promptsStarted;
};

class VoicePrompt : public ::testing::TestWithParam<PromptCase> {};

TEST_P(VoicePrompt, PlaysUntilAKeyOrAClick) {
  const PromptCase& c = GetParam();
  ProgramRig rig;
  if (c.click) {
    rig.clickAt(c.reaction);
  } else {
    rig.keyAt(c.reaction, scanA, 'a');
  }
  const StartUpResult result = startWith(rig, "");
  ASSERT_FALSE(result.ended.has_value());
  EXPECT_EQ(result.next, NextScreen::managerFull);
  const std::vector<uint8_t> dsp = rig.writesTo(dspWrite);
  EXPECT_EQ(static_cast<std::size_t>(std::ranges::count(dsp, dspPlay8Bit)), c.promptsStarted);
  // The prompt ended at the reaction (the loop looks at every tick), and the key was not kept for the manager.
  EXPECT_LT(rig.pc.machine().now(), c.reaction + second / 4);
  EXPECT_FALSE(rig.pc.bios().checkKeystroke().has_value());
  EXPECT_EQ(rig.program.screen.waitingForClick, 0);
  // The live input was muted (output switches 0) before the prompt.
  EXPECT_EQ(rig.mixerRegister(soundcard::mixerOutputSwitches), 0);
}

// The prompt starts after 36 ticks (1.98 s), lasts 6 s, then 72 ticks (3.96 s) pass before the next one.
INSTANTIATE_TEST_SUITE_P(Cases, VoicePrompt,
                         ::testing::Values(PromptCase{"keyInFirstTwoSeconds", false, 1 * second, 0},
                                           PromptCase{"keyDuringPrompt", false, 4 * second, 1},
                                           PromptCase{"clickDuringPause", true, 10 * second, 1},
                                           PromptCase{"keyAtSecondPrompt", false, 13 * second, 2}),
                         [](const ::testing::TestParamInfo<PromptCase>& info) { return std::string(info.param.name); });

// The request comes at 5 s, during the first prompt, when the live input is already muted. The
// exit therefore has to undo changes the program really made.
TEST(StartUp, CloseRequestDuringThePromptIsAUserExitWithTheMixerAsFound) {
  ProgramRig rig;
  // The card's setup software left its own values in the mixer.
  for (uint8_t index = 0x04; index <= 0x46; ++index) {
    // The values run from 13 to 211 without overflow and differ for each register, so a value
    // restored to the wrong place shows.
    soundcard::writeMixer(rig.pc.machine(), rig.program.card.config, index, static_cast<uint8_t>(index * 3 + 1));
  }
  std::array<uint8_t, 67> found{};
  // The reference is read back from the mixer instead of computed, so the test does not depend on
  // which bits a register keeps.
  for (uint8_t k = 0; k < 67; ++k) found[k] = rig.mixerRegister(static_cast<uint8_t>(0x04 + k));
  rig.closeAt(5 * second);
  const StartUpResult result = startWith(rig, "");
  ASSERT_EQ(result.ended, 0);
  EXPECT_EQ(trimmed(rig.textRow(20)), userExitMessage);
  // The cast makes a failure print the number; a uint8_t would be printed as a character.
  for (uint8_t k = 0; k < 67; ++k) EXPECT_EQ(rig.mixerRegister(static_cast<uint8_t>(0x04 + k)), found[k]) << int(k);
  EXPECT_FALSE(rig.pc.bios().checkKeystroke().has_value());
}

// No key is scheduled, so the close request alone must end the wait. The ending already under way
// goes on: its message stays, and the user exit text does not appear on row 20.
TEST(StartUp, CloseRequestOnTheMissingPatternMessageEndsThatEnding) {
  ProgramRig rig;
  rig.closeAt(2 * second);
  const StartUpResult result = startWith(rig, " /p7");
  ASSERT_EQ(result.ended, 0);
  EXPECT_EQ(trimmed(rig.textRow(12)), std::string(20, ' ') + std::string(orderedMissing));
  EXPECT_EQ(trimmed(rig.textRow(20)), "");
}

}  // namespace
}  // namespace control
