#include "control/run_settings.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/host_options.hpp"

namespace control {
namespace {

// What a case expects of the settings after a successful parse; unset fields must keep their defaults.
struct Expected {
  std::optional<uint8_t> signalSource{};
  std::optional<uint8_t> inputVolume{};
  std::optional<uint8_t> outputVolume{};
  std::optional<uint8_t> threshold{};
  std::optional<uint16_t> durationBlocks{};
  std::vector<uint8_t> ordered{};
  uint8_t checkFiles = 0;
  uint8_t autoExit = 0;
  uint8_t compareImmediately = 0;
  uint8_t scrollDiagrams = 1;
};

struct ParseCase {
  std::string tail;
  bool accepted;
  Expected expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.tail << '"'; }

class ParseCommandLine : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLine, FillsTheSettingsOrFails) {
  const ParseCase& c = GetParam();
  RunSettings settings;
  ASSERT_EQ(parseCommandLine(c.tail, settings), c.accepted);
  if (!c.accepted) {
    return;
  }
  const RunSettings defaults;
  const Expected& e = c.expected;
  EXPECT_EQ(settings.signalSource, e.signalSource.value_or(defaults.signalSource));
  EXPECT_EQ(settings.inputVolume, e.inputVolume.value_or(defaults.inputVolume));
  EXPECT_EQ(settings.outputVolume, e.outputVolume.value_or(defaults.outputVolume));
  EXPECT_EQ(settings.threshold, e.threshold.value_or(defaults.threshold));
  EXPECT_EQ(settings.durationBlocks, e.durationBlocks.value_or(defaults.durationBlocks));
  ASSERT_EQ(settings.orderedCount, e.ordered.size());
  for (std::size_t i = 0; i < e.ordered.size(); ++i) {
    EXPECT_EQ(settings.orderedPatterns[i], e.ordered[i]) << "entry " << i;
  }
  EXPECT_EQ(settings.checkFiles, e.checkFiles);
  EXPECT_EQ(settings.autoExit, e.autoExit);
  EXPECT_EQ(settings.compareImmediately, e.compareImmediately);
  EXPECT_EQ(settings.scrollDiagrams, e.scrollDiagrams);
}

Expected source(uint8_t s) { return Expected{.signalSource = s}; }
Expected volume(uint8_t v) { return Expected{.inputVolume = v}; }
Expected threshold(uint8_t t) { return Expected{.threshold = t}; }
Expected duration(uint16_t d) { return Expected{.durationBlocks = d}; }
Expected ordered(std::vector<uint8_t> list) { return Expected{.ordered = std::move(list)}; }

INSTANTIATE_TEST_SUITE_P(
    Tails, ParseCommandLine,
    testing::Values(
        // Nothing to parse: the defaults stand.
        ParseCase{"", true, {}}, ParseCase{" ", true, {}},
        // No slash at all, a slash without its letter, an unknown letter.
        ParseCase{" abc", false, {}}, ParseCase{" /", false, {}}, ParseCase{" / a", false, {}},
        ParseCase{" /x", false, {}}, ParseCase{" /a /", false, {}},
        // Letters are folded to lower case; a folded non-letter is no option.
        ParseCase{" /T30", true, threshold(30)}, ParseCase{" /t30", true, threshold(30)},
        ParseCase{" /SC", true, source(signalCd)}, ParseCase{" /sc", true, source(signalCd)},
        ParseCase{" /sl", true, source(signalLineIn)}, ParseCase{" /sM", true, source(signalMicrophone)},
        ParseCase{" /sX", false, {}}, ParseCase{" /s", false, {}},
        // Levels: one or two digits, a third digit and what follows up to the next slash ignored.
        ParseCase{" /t54", true, threshold(54)}, ParseCase{" /t55", false, {}}, ParseCase{" /v31", true, volume(31)},
        ParseCase{" /v32", false, {}}, ParseCase{" /v5", true, volume(5)}, ParseCase{" /v123", true, volume(12)},
        ParseCase{" /v", false, {}}, ParseCase{" /vx5", false, {}},
        ParseCase{" /o7", true, Expected{.outputVolume = 7}}, ParseCase{" /o40", false, {}},
        ParseCase{" /v1x/t3", true, Expected{.inputVolume = 1, .threshold = 3}},
        // Durations.
        ParseCase{" /d25", true, duration(60)}, ParseCase{" /d20", true, duration(48)},
        ParseCase{" /d30", true, duration(72)}, ParseCase{" /d2", false, {}}, ParseCase{" /d35", false, {}},
        // Ordered patterns: any one character separates, a fourth digit included.
        ParseCase{" /p3,1,3", true, ordered({3, 1, 3})}, ParseCase{" /p1 2;3", true, ordered({1, 2, 3})},
        ParseCase{" /p1,,2", true, ordered({1})}, ParseCase{" /p0", false, {}}, ParseCase{" /p256", false, {}},
        ParseCase{" /p255", true, ordered({255})}, ParseCase{" /p", true, {}},
        ParseCase{" /p1234", true, ordered({123})},
        ParseCase{" /p1,2,3,4,5,6,7,8,9,10,11,12,13", true, ordered({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})},
        ParseCase{" /p1,2,3,4,5,6,7,8,9,10,11,12,0", false, {}}, ParseCase{" /p9 /p4", true, ordered({9, 4})},
        // The separator after a number is taken whatever it is, even a slash: the option after it is skipped.
        ParseCase{" /p1/a", true, ordered({1})}, ParseCase{" /p1 /a", true, Expected{.ordered = {1}, .autoExit = 1}},
        // Switches, text outside options, later options overriding earlier ones.
        ParseCase{" /a /c /g /i", true,
                  Expected{.checkFiles = 1, .autoExit = 1, .compareImmediately = 1, .scrollDiagrams = 0}},
        ParseCase{" /aXYZ/c", true, Expected{.checkFiles = 1, .autoExit = 1}},
        ParseCase{" junk /t10 junk /t20", true, threshold(20)}, ParseCase{" /sL /v22 /o22 /t29 /d30", true, {}}),
    [](const testing::TestParamInfo<ParseCase>& info) {
      // The case's number and its tail, with every character that may not stand in a test name made "_".
      std::string name = std::to_string(info.index) + "_";
      for (const char c : info.param.tail) {
        name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
      }
      return name;
    });

TEST(IsOptionLetter, AcceptsTheTenLettersInEitherCase) {
  const std::string letters = "svotagipcd";
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    const bool expected = letters.find(static_cast<char>(c | 0x20)) != std::string::npos;
    EXPECT_EQ(isOptionLetter(ch), expected) << "character " << c;
  }
  EXPECT_TRUE(isOptionLetter('S'));
  EXPECT_FALSE(isOptionLetter(' '));
  EXPECT_FALSE(isOptionLetter('/'));
}

TEST(UsageText, HasTheProgramsLineEnds) {
  const std::string_view text = UsageText;
  EXPECT_TRUE(text.starts_with("Valid command line options are:\r\n\n  /sL     - signal source: Line-In\r\n"));
  EXPECT_TRUE(
      text.ends_with("\r\n\r\nDefault options are:\r\n"
                     "  /sL /v22 /o22 /t29 /d30 /p1,2,.(first 12 existings patterns are ordered)\r\n"));
  EXPECT_NE(text.find("Microphone\r\n\n  /vXX    - input  signal volume  XX=[0..31]\r\n"), std::string_view::npos);
  // Every LF follows a CR except the two doubled ones; no line carries trailing blanks.
  int bareLineFeeds = 0;
  int lines = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++lines;
      if (i == 0 || text[i - 1] != '\r') {
        ++bareLineFeeds;
      }
    }
    if (text[i] == '\r') {
      ASSERT_GT(i, 0u);
      EXPECT_NE(text[i - 1], ' ') << "trailing blank before offset " << i;
    }
  }
  EXPECT_EQ(bareLineFeeds, 2);
  EXPECT_EQ(lines, 18);
  EXPECT_EQ(text.size(), 632u);
}

// The tail the program parses is the one the host builds from the process's arguments, host options taken out.
TEST(CommandTail, TheHostsTailGivesTheProgramItsSettings) {
  const char* const argv[] = {"orvanne", "/t30", "--headless", "/p1,2", "--clock=virtual", "/a"};
  const platform::HostArguments arguments = platform::parseHostArguments(6, argv);
  ASSERT_TRUE(arguments.ok) << arguments.error;
  RunSettings settings;
  ASSERT_TRUE(parseCommandLine(arguments.commandTail, settings));
  EXPECT_EQ(settings.threshold, 30);
  EXPECT_EQ(settings.orderedCount, 2);
  EXPECT_EQ(settings.orderedPatterns[0], 1);
  EXPECT_EQ(settings.orderedPatterns[1], 2);
  EXPECT_EQ(settings.autoExit, 1);
}

}  // namespace
}  // namespace control
