// Whole runs of the program binary with nobody to answer it: headless, standard input not a terminal, and the
// key script over (or none). Every wait for a key would last for ever; each ends as the close request ends it,
// once its message has been shown on the screen and stated on standard error, where a user without a window
// reads it. Comparison mode is no wait for a key: it listens until something else ends it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/support/program_files.hpp"
#include "e2e/support/program_run.hpp"
#include "e2e/support/run_child.hpp"

namespace {

using e2e::noise;
using e2e::patternFile;

constexpr const char* userExit = "Exit by User with ERRORLEVEL=0";
constexpr const char* closing =
    "orvanne: the program waits for a key, and none can come (no window, no terminal on standard input, no key "
    "script events left): closing\n";

class Unattended : public ::testing::Test {
 public:
  void SetUp() override {
    scratch.write("patterns/patt001.wav", patternFile(noise(1, 3.0), "Door bell"));
    scratch.write("patterns/patt002.wav", patternFile(noise(2, 3.0), "Kettle"));
    // A recording of silence, which comparison mode refuses.
    scratch.write("patterns/patt009.wav", patternFile(std::vector<int16_t>(18432, 0), "Silence"));
  }

  e2e::ChildRun run(std::vector<std::string> arguments, const std::string& keys) {
    if (!keys.empty()) arguments.push_back("--keys=" + inputs.write("keys.txt", keys).string());
    return e2e::runProgram(scratch.path(), "2003-04-05T06:07:08", arguments, std::chrono::milliseconds(30000));
  }

  e2e::ScratchDirectory scratch{"orvanne-unattended"};
  e2e::ScratchDirectory inputs{"orvanne-unattended-inputs"};
};

struct WaitCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string keys;  // the manager opens at about 1 s once the key at 0.5 s has ended the prompt
  // What standard error says before the closing notice, in this order, each a whole line.
  std::vector<std::string> notices;
  std::string screen;  // what the text screen shows at the end
  std::function<void(Unattended&)> prepare = [](Unattended&) {};
};

// Down at 1.3, 1.4, ... 2.4 s: the manager takes one key a turn of 76 ms.
std::string twelveDowns() {
  std::string keys;
  for (int tenths = 13; tenths < 25; ++tenths) {
    keys += std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " key Down\n";
  }
  return keys;
}

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class UnattendedWait : public Unattended, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(UnattendedWait, EndsAsTheCloseRequestAfterTheMessageIsStated) {
  const WaitCase& c = GetParam();
  c.prepare(*this);
  const e2e::ChildRun result = run(c.arguments, c.keys);
  EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
  EXPECT_NE(result.out.find(c.screen), std::string::npos) << result.out;
  size_t at = 0;
  for (const std::string& notice : c.notices) {
    const size_t found = result.err.find("orvanne: " + notice + "\n", at);
    EXPECT_NE(found, std::string::npos) << notice << " in order in:\n" << result.err;
    if (found != std::string::npos) at = found;
  }
  EXPECT_NE(result.err.find(closing, at), std::string::npos) << result.err;
  // Once: the close request ends the wait, and the ending waits for nothing.
  EXPECT_EQ(result.err.find(closing, result.err.find(closing) + 1), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Waits, UnattendedWait,
    ::testing::Values(
        WaitCase{"thePrompt", {}, "", {"After hearing the voise Press any key, please"}, userExit},
        WaitCase{"thePromptOnTheRealClock",
                 {"--clock=real", "--line-in=silence", "--cd=silence", "--mic=silence", "--audio-out=none"},
                 "",
                 {"After hearing the voise Press any key, please"},
                 userExit},
        WaitCase{"theManager", {}, "0.5 key a\n", {}, userExit},
        WaitCase{"theQuestionBox", {}, "0.5 key a\n1.2 key Left\n1.5 key Enter\n", {"ERASE Existing Pattern-001 ?"},
                 userExit},
        WaitCase{"theRemarkEditor", {}, "0.5 key a\n1.2 key Right\n1.4 key Right\n1.6 key Enter\n1.9 text xyz\n", {},
                 userExit},
        WaitCase{"help", {}, "0.5 key a\n1.2 key F1\n1.5 key Enter\n", {}, userExit},
        // Patterns 1..12 are marked from the start; the COMPARE cell of pattern 13 (twelve rows down, the table
        // scrolled by one) is refused.
        WaitCase{"theMarkLimit", {}, "0.5 key a\n1.2 key Right\n" + twelveDowns() + "3 key Enter\n",
                 {"You may mark only up to 12 patterns.", "Press any key"}, userExit,
                 [](Unattended& run) {
                   for (int n = 3; n <= 13; ++n) {
                     run.scratch.write("patterns/patt0" + std::to_string(n / 10) + std::to_string(n % 10) + ".wav",
                                       patternFile(noise(static_cast<uint32_t>(n), 3.0), "Sound"));
                   }
                 }},
        WaitCase{"theFileError", {"--disk-quota=0"}, "0.5 key a\n1.2 key F6\n",
                 {"*** File I/O Error - Disk full or Write-Protected ! ***", "Press any key"},
                 "*** File I/O Error - Disk full or Write-Protected ! ***"},
        WaitCase{"theMissingOrderedPatterns", {"/p7"}, "",
                 {"The ordered Patterns file(s) do not exist.", "Check /pX,X,. option in command string."},
                 "The ordered Patterns file(s) do not exist."},
        WaitCase{"theRefusedPattern", {"/i", "/p9"}, "",
                 {"Sorry, but Your Pattern-009 is not acceptable.",
                  "So, RECORD a new pattern, please (try increase the volume).", "Press any key"},
                 userExit},
        WaitCase{"theRefusedPatternOnTheRealClock",
                 {"--clock=real", "--line-in=silence", "--cd=silence", "--mic=silence", "--audio-out=none", "/i",
                  "/p9"},
                 "",
                 {"Sorry, but Your Pattern-009 is not acceptable."},
                 userExit}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

TEST_F(Unattended, ComparisonModeListensOnAfterTheScriptEnds) {
  // The script's last key comes long before the end: the comparison is no wait for a key.
  const e2e::ChildRun result = run({"/i", "/p1", "--max-run=6"}, "0.5 key x\n");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err.find("none can come"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("orvanne: --max-run reached after 6 s, closing\n"), std::string::npos) << result.err;
  EXPECT_NE(scratch.read("listing.lst").find("Finish"), std::string::npos);
}

TEST_F(Unattended, AKeyStillToComeOrAScheduledCloseKeepsTheWaitOpen) {
  // The manager waits from about 1 s; the script's Esc and Enter at 20 s end the run through EXIT, and nothing
  // closes it before.
  const e2e::ChildRun scripted = run({}, "0.5 key a\n20 key Esc\n20.2 key Enter\n");
  EXPECT_EQ(scripted.exitStatus, 0) << scripted.err;
  EXPECT_EQ(scripted.err.find("none can come"), std::string::npos) << scripted.err;
  EXPECT_NE(scripted.out.find(userExit), std::string::npos) << scripted.out;
  const e2e::ChildRun limited = run({"--max-run=15"}, "0.5 key a\n");
  EXPECT_EQ(limited.err.find("none can come"), std::string::npos) << limited.err;
  EXPECT_NE(limited.err.find("orvanne: --max-run reached after 15 s, closing\n"), std::string::npos) << limited.err;
}

}  // namespace
