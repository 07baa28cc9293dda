// Whole runs of the program binary stopped by SIGTERM in every screen it can stand in (the spoken prompt, the
// manager, a question box, the remark editor, a recording, help, the performance screen, comparison mode,
// and the messages that wait for a key), and stopped by SIGSTOP for a second in comparison mode, which loses
// the blocks of that second as a busy machine would, counted at the end of the run.
//
// A signal comes from outside at a moment of real time, so these runs use the real clock: a shell starts
// the program, sends the signal when the screen has long been reached, and waits for the program.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/support/program_files.hpp"
#include "e2e/support/run_child.hpp"
#include "platform/host/sound_file.hpp"
#include "storage/wav_layout.hpp"

namespace {

using e2e::noise;
using e2e::patternFile;

constexpr uint32_t rate = 6144;
constexpr const char* userExit = "Exit by User with ERRORLEVEL=0";
constexpr const char* fileError = "*** File I/O Error - Disk full or Write-Protected ! ***";

// A figure of the end-of-run report on standard error ("orvanne: NAME: VALUE"); -1 when it is not there.
int64_t reported(const std::string& err, const std::string& name) {
  const size_t at = err.find("orvanne: " + name + ": ");
  return at == std::string::npos ? -1 : std::stoll(err.substr(at + name.size() + 11));
}
const std::string blocksConditioned = "comparison blocks conditioned";
const std::string blocksLost = "comparison blocks lost (overwritten before the loop took them)";

class Signalled : public ::testing::Test {
 public:
  void SetUp() override {
    scratch.write("patterns/patt001.wav", patternFile(noise(1, 3.0), "Door bell"));
    pattern1 = scratch.read("patterns/patt001.wav");
    ASSERT_EQ(platform::writeSoundFile(inputs.file("line.wav").string(), platform::SoundFileType::wavPcm16, rate, 1,
                                       noise(5, 20.0)),
              "");
  }

  // The program on the real clock under a shell that runs `signals` (shell commands, with the program's process
  // id in $p) and then waits for it; the shell's status is the program's.
  e2e::ChildRun run(std::vector<std::string> arguments, const std::string& keys, const std::string& signals) {
    e2e::ChildOptions options;
    options.arguments = {"-c", "\"$@\" & p=$!; " + signals + "; wait $p", "sh", ORVANNE_BINARY, "--headless",
                         "--clock=real", "--line-in=file:" + inputs.file("line.wav").string(), "--cd=silence",
                         "--mic=silence", "--audio-out=none"};
    // A key still to come long after the signal: without it a wait for a key would end as soon as the script
    // is over (nothing else could answer it), before the signal.
    options.arguments.push_back("--keys=" + inputs.write("keys.txt", keys + "600 key F10\n").string());
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.workingDirectory = scratch.path();
    options.timeout = std::chrono::milliseconds(30000);
    e2e::ChildRun result = e2e::runChild("/bin/sh", options);
    EXPECT_TRUE(result.started) << result.err;
    EXPECT_FALSE(result.timedOut) << result.out << result.err;
    return result;
  }

  std::string pattern1;
  e2e::ScratchDirectory scratch{"orvanne-signals"};
  e2e::ScratchDirectory inputs{"orvanne-signals-inputs"};
};

struct ScreenCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string keys;  // each screen is reached by 2 s; SIGTERM comes at 3.5 s
  std::string message;  // what the text screen shows at the end
  std::function<void(const Signalled&)> verify = [](const Signalled&) {};
  std::function<void(Signalled&)> prepare = [](Signalled&) {};
  bool compares = false;  // a comparison ran
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class TerminatedIn : public Signalled, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(TerminatedIn, EndsInOrderWithReturnCode0AndLeavesThePatternsAlone) {
  const ScreenCase& c = GetParam();
  c.prepare(*this);
  const e2e::ChildRun result = run(c.arguments, c.keys, "sleep 3.5; kill -TERM $p");
  EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
  EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
  if (c.message != userExit) {
    EXPECT_EQ(result.out.find(userExit), std::string::npos) << result.out;
  }
  // The end-of-run figures come after a comparison, and only then.
  EXPECT_EQ(reported(result.err, blocksLost) != -1, c.compares) << "the end-of-run report: " << result.err;
  EXPECT_EQ(scratch.read("patterns/patt001.wav"), pattern1);
  c.verify(*this);
}

// The key at 0.5 s ends the prompt; the manager's cursor starts on PLAY of the first row.
INSTANTIATE_TEST_SUITE_P(
    Screens, TerminatedIn,
    ::testing::Values(
        ScreenCase{"thePrompt", {}, "", userExit},
        ScreenCase{"theManager", {}, "0.5 key a\n", userExit},
        // ERASE of pattern 1 asks; the signal comes before the answer.
        ScreenCase{"theQuestionBox", {}, "0.5 key a\n1.2 key Left\n1.5 key Enter\n", userExit},
        // The remark editor with "xyz" typed: the remark is not saved.
        ScreenCase{"theRemarkEditor", {}, "0.5 key a\n1.2 key Right\n1.4 key Right\n1.6 key Enter\n1.9 text xyz\n",
                   userExit},
        // RECORD of the empty slot 2 records from 1.6 s to 4.6 s: the signal stops it, nothing is written.
        ScreenCase{"aRecording", {}, "0.5 key a\n1.2 key Down\n1.3 key Left\n1.4 key Left\n1.6 key Enter\n", userExit,
                   [](const Signalled& run) {
                     EXPECT_FALSE(std::filesystem::exists(run.scratch.file("patterns/patt002.wav")));
                   }},
        ScreenCase{"help", {}, "0.5 key a\n1.2 key F1\n1.5 key Enter\n", userExit},
        ScreenCase{"thePerformanceScreen", {}, "0.5 key a\n1.2 key p\n", userExit},
        // The log's table is closed with its Finish row.
        ScreenCase{"comparisonMode", {"/i"}, "", userExit,
                   [](const Signalled& run) {
                     const std::string log = run.scratch.read("listing.lst");
                     EXPECT_NE(log.find("\xB3   Start   \xB3"), std::string::npos) << log;
                     EXPECT_NE(log.find("\xB3   Finish  \xB3"), std::string::npos) << log;
                   },
                   [](Signalled&) {}, true},
        // The messages that wait for a key finish their own ending.
        ScreenCase{"theFileErrorsMessage", {"--disk-quota=0"}, "0.5 key a\n1.2 key F6\n", fileError},
        ScreenCase{"theMissingOrderedPatternsMessage", {"/p7"}, "", "The ordered Patterns file(s) do not exist."},
        // Pattern 9 a recording of silence, which the comparison refuses: its message waits for a key.
        ScreenCase{"theRefusedPatternsMessage", {"/i", "/p9"}, "", userExit,
                   [](const Signalled& run) {
                     EXPECT_FALSE(std::filesystem::exists(run.scratch.file("listing.lst"))) << "nothing logged";
                   },
                   [](Signalled& run) {
                     run.scratch.write("patterns/patt009.wav", patternFile(std::vector<int16_t>(18432, 0), "Silence"));
                   }}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

// The terminal or the SSH link gone (SIGHUP) and SIGQUIT end a comparison as SIGTERM does: status 0, the log's
// table closed with its Finish row, the figures stated.
TEST_F(Signalled, HangUpAndQuitEndAComparisonInOrder) {
  for (const char* signal : {"HUP", "QUIT"}) {
    const e2e::ChildRun result = run({"/i"}, "", std::string("sleep 2; kill -") + signal + " $p");
    EXPECT_EQ(result.exitStatus, 0) << signal << ": " << result.err;
    EXPECT_NE(result.out.find(userExit), std::string::npos) << signal << ": " << result.out;
    EXPECT_NE(reported(result.err, blocksConditioned), -1) << signal << ": " << result.err;
    // This run's table is the last one in the log.
    const std::string log = scratch.read("listing.lst");
    const size_t start = log.rfind("\xB3   Start   \xB3");
    ASSERT_NE(start, std::string::npos) << signal << ": " << log;
    EXPECT_NE(log.find("\xB3   Finish  \xB3", start), std::string::npos) << signal << ": " << log;
  }
}

TEST_F(Signalled, AStoppedSecondInComparisonLosesItsBlocksAndTheCountSaysSo) {
  // Stopped from 2 s to 3 s: the 24 blocks of that second reach the handler one after the other when the
  // process goes on, and all but the last overwrite bits the loop never took. Without scrolling (/g) the loop
  // waits for its blocks only with interrupts enabled; with scrolling and vertical sync a stop that falls in the
  // retrace wait, which runs with interrupts disabled, would merge the backlog's requests at the interrupt
  // controller into one, as on the PC, and those blocks would never reach the handler to be counted.
  const e2e::ChildRun result =
      run({"/i", "/g"}, "", "sleep 2; kill -STOP $p; sleep 1; kill -CONT $p; sleep 1.5; kill -TERM $p");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.out.find(userExit), std::string::npos) << result.out;
  const int64_t conditioned = reported(result.err, blocksConditioned);
  const int64_t lost = reported(result.err, blocksLost);
  EXPECT_GE(conditioned, 24 * 3) << result.err;
  EXPECT_LE(conditioned, 24 * 5) << result.err;
  EXPECT_GE(lost, 20) << result.err;
  EXPECT_LE(lost, 40) << result.err;
  EXPECT_EQ(reported(result.err, "capture samples lost"), 0) << result.err;
  // The comparison went on after the stop and closed its table.
  EXPECT_NE(scratch.read("listing.lst").find("\xB3   Finish  \xB3"), std::string::npos);
}

}  // namespace
