// Whole runs of the probe program (probe/runner_probe.cpp) as a child process: options, the key script, the
// endings and what the run leaves on standard output and standard error.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/support/run_child.hpp"
#include "platform/host/runner/windowed_host.hpp"

namespace platform {
namespace {

constexpr const char* probeProgram = RUNNER_PROBE_PATH;
constexpr const char* probeWaiting = "probe: waiting for keys";

// The screen the probe leaves before any key: its three rows, trimmed.
std::string probeScreen(const std::string& tail, const std::string& typed = "") {
  std::string screen = "Runner probe\ntail:[" + tail + "]\nПривет\n";
  if (!typed.empty()) screen += "\n" + typed + "\n";
  return screen;
}

class RunnerRun : public ::testing::Test {
 protected:
  e2e::ChildRun run(std::vector<std::string> arguments, e2e::ChildOptions options = {}) {
    options.arguments = std::move(arguments);
    options.workingDirectory = scratch.path();
    return e2e::runChild(probeProgram, options);
  }
  std::string keys(const std::string& script) { return "--keys=" + scratch.write("run.keys", script).string(); }

  e2e::ScratchDirectory scratch{"runner"};
};

TEST_F(RunnerRun, TypedKeysReachTheProgramAndAKeyGivesTheExitStatus) {
  const e2e::ChildRun child = run({"--headless", "--clock=virtual",
                                   keys("0.5 text ab ж\n0.75 key Up\n1 key F1\n1.5 key Enter\n2 key 7\n"), "/x",
                                   "/y"});
  ASSERT_TRUE(child.started) << child.err;
  EXPECT_EQ(child.exitStatus, 7) << child.err;
  EXPECT_EQ(child.out, probeScreen(" /x /y", "ab ж<48><3B>"));
  EXPECT_EQ(child.err, std::string(probeWaiting) + "\n");
}

TEST_F(RunnerRun, TheReturnCodeCanBeAnyByte) {
  const e2e::ChildRun child = run({"--headless", "--clock=virtual", keys("0 key Enter\n0.1 key z\n")});
  EXPECT_EQ(child.exitStatus, 'z') << child.err;
  EXPECT_EQ(child.out, probeScreen(""));
}

struct BadStart {
  const char* name;
  std::vector<std::string> arguments;
  std::string keyScript;  // written to run.keys when not empty
  std::vector<std::string> messages;  // each expected in standard error
};

void PrintTo(const BadStart& start, std::ostream* os) { *os << start.name; }

class RunnerBadStart : public RunnerRun, public ::testing::WithParamInterface<BadStart> {};

TEST_P(RunnerBadStart, EndsWithStatus2BeforeTheProgramStarts) {
  std::vector<std::string> arguments = GetParam().arguments;
  if (!GetParam().keyScript.empty()) arguments.push_back(keys(GetParam().keyScript));
  const e2e::ChildRun child = run(arguments);
  EXPECT_EQ(child.exitStatus, 2);
  for (const std::string& message : GetParam().messages) {
    EXPECT_NE(child.err.find(message), std::string::npos) << message << " in:\n" << child.err;
  }
  EXPECT_EQ(child.err.find(probeWaiting), std::string::npos) << "the program must not have started";
  EXPECT_EQ(child.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunnerBadStart,
    ::testing::Values(
        BadStart{"UnknownOption", {"--headless", "--bogus"}, "", {"orvanne: unknown option --bogus"}},
        BadStart{"BadValue", {"--clock=sometimes"}, "", {"bad value \"sometimes\" in --clock"}},
        BadStart{"BadKeyScriptLine", {"--headless", "--clock=virtual"}, "1 key Enter\n2 jump\n", {"run.keys:2:"}},
        BadStart{"EveryBadLineNumbered", {"--headless", "--clock=virtual"}, "x key a\n1 key Enter\n3 key Nope\n",
                 {"run.keys:1:", "run.keys:3:"}},
        BadStart{"MissingKeyScript", {"--headless", "--clock=virtual", "--keys=absent.keys"}, "", {"absent.keys"}},
        BadStart{"MissingLineInFile", {"--headless", "--clock=virtual", "--line-in=file:absent.wav"}, "",
                 {"orvanne: ", "absent.wav"}}),
    [](const ::testing::TestParamInfo<BadStart>& info) { return std::string(info.param.name); });

TEST_F(RunnerRun, WithoutADisplayTheRunGoesOnHeadlessWithOneNotice) {
  e2e::ChildOptions options;
  // SDL finds no such video driver: no display can be opened.
  options.environment = {{"SDL_VIDEODRIVER", "none-such"}};
  const e2e::ChildRun child = run({"--clock=virtual", keys("0 key Enter\n0 key 5\n")}, options);
  EXPECT_EQ(child.exitStatus, 5) << child.err;
  EXPECT_EQ(child.out, probeScreen(""));
  size_t notices = 0;
  for (size_t at = child.err.find("orvanne: "); at != std::string::npos; at = child.err.find("orvanne: ", at + 1)) {
    ++notices;
  }
  EXPECT_EQ(notices, 1u) << child.err;
  const bool saysHeadless =
      child.err.find("headless") != std::string::npos || child.err.find("without a window") != std::string::npos;
  EXPECT_TRUE(saysHeadless) << child.err;
}

TEST_F(RunnerRun, WithoutADisplayServerOrSoundCardOnlyTheHostsOwnNoticesAreSeen) {
  if (!windowedHostBuilt()) GTEST_SKIP() << "this build has no SDL host";
  e2e::ChildOptions options;
  // No display server, and ALSA asked for a card that no machine has: on the real clock the host looks for
  // the audio devices, which the libraries beneath SDL would report line by line.
  options.environment = {{"DISPLAY", ""},         {"WAYLAND_DISPLAY", ""},   {"SDL_VIDEODRIVER", ""},
                         {"SDL_AUDIODRIVER", "alsa"}, {"ALSA_CARD", "none-such"}, {"XDG_RUNTIME_DIR", ""}};
  const e2e::ChildRun child = run({keys("0 key Enter\n0 key 5\n")}, options);
  EXPECT_EQ(child.exitStatus, 5) << child.err;
  EXPECT_NE(child.err.find("orvanne: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): running without a "
                           "window\n"),
            std::string::npos)
      << child.err;
  EXPECT_NE(child.err.find("orvanne: the default capture device cannot be opened"), std::string::npos) << child.err;
  // Every line is the host's or the probe's own.
  size_t start = 0;
  while (start < child.err.size()) {
    const size_t end = child.err.find('\n', start);
    const std::string line = child.err.substr(start, end - start);
    EXPECT_TRUE(line.starts_with("orvanne: ") || line.starts_with("probe: ")) << line;
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

TEST_F(RunnerRun, InAWindowTheScriptDrivesTheRunAlike) {
  if (!windowedHostBuilt()) GTEST_SKIP() << "this build has no SDL host";
  e2e::ChildOptions options;
  // SDL's offscreen driver: a real window and renderer without a display.
  options.environment = {{"SDL_VIDEODRIVER", "offscreen"}};
  const e2e::ChildRun child = run({"--clock=virtual", keys("0.5 text hi\n1 key Enter\n1.5 key 6\n")}, options);
  EXPECT_EQ(child.exitStatus, 6) << child.err;
  EXPECT_EQ(child.out, probeScreen("", "hi"));
  EXPECT_EQ(child.err.find("orvanne: "), std::string::npos) << child.err;
}

TEST_F(RunnerRun, HelpListsTheHostOptionsAndEndsWith0) {
  const e2e::ChildRun child = run({"--help"});
  EXPECT_EQ(child.exitStatus, 0);
  for (const char* option : {"--headless", "--clock=real|virtual", "--keys=FILE", "--max-run=SECONDS", "--help"}) {
    EXPECT_NE(child.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(child.err.find(probeWaiting), std::string::npos);
}

TEST_F(RunnerRun, MaxRunClosesAtThatMachineTimeAndSaysSo) {
  const e2e::ChildRun child = run({"--headless", "--clock=virtual", "--max-run=2.5"});
  EXPECT_EQ(child.exitStatus, 0);
  EXPECT_NE(child.err.find("orvanne: --max-run reached after 2.5 s, closing"), std::string::npos) << child.err;
  EXPECT_EQ(child.out, probeScreen(""));
}

TEST_F(RunnerRun, AWaitForAKeyThatNothingCanGiveEndsAsTheCloseRequest) {
  // No window, no terminal, and the script's keys are all typed: the probe's BIOS wait would last for ever.
  const e2e::ChildRun child = run({"--headless", "--clock=virtual", keys("0.2 text ab\n")});
  EXPECT_FALSE(child.timedOut);
  EXPECT_EQ(child.exitStatus, 0) << child.err;
  EXPECT_EQ(child.out, probeScreen("", "ab"));
  EXPECT_EQ(child.err, std::string(probeWaiting) +
                           "\norvanne: the program waits for a key, and none can come (no window, no terminal on "
                           "standard input, no key script events left): closing\n");
}

TEST_F(RunnerRun, AScriptedQuitClosesTheRun) {
  const e2e::ChildRun child = run({"--headless", "--clock=virtual", keys("0.2 text abc\n1 quit\n5 key Enter\n")});
  EXPECT_EQ(child.exitStatus, 0);
  EXPECT_EQ(child.out, probeScreen("", "abc"));
}

class RunnerSignal : public RunnerRun, public ::testing::WithParamInterface<int> {};

TEST_P(RunnerSignal, OnTheRealClockClosesTheRunInOrder) {
  e2e::ChildOptions options;
  options.signal = GetParam();
  options.signalWhen = probeWaiting;
  const e2e::ChildRun child = run({"--headless", "--clock=real", "--line-in=silence", "--cd=silence",
                                   "--mic=silence", "--audio-out=none"},
                                  options);
  EXPECT_FALSE(child.timedOut);
  EXPECT_FALSE(child.signal.has_value()) << "ended by signal " << child.signal.value_or(0);
  EXPECT_EQ(child.exitStatus, 0) << child.err;
  EXPECT_EQ(child.out, probeScreen(""));
}

// A signal that comes before the handlers exist: the child starts with it blocked and gets it at once, so it
// waits in the mask until the runner unblocks it, which must come after the handlers are in place. The run
// ends as the close request ends it, at the program's first poll point, every time.
TEST_P(RunnerSignal, SentAtOnceAfterTheStartIsACloseRequestToo) {
  e2e::ChildOptions options;
  options.signal = GetParam();
  options.blockedSignals = {GetParam()};
  options.timeout = std::chrono::milliseconds(10000);
  for (int attempt = 0; attempt < 5; ++attempt) {
    const e2e::ChildRun child = run({"--headless", "--clock=real", "--line-in=silence", "--cd=silence",
                                     "--mic=silence", "--audio-out=none"},
                                    options);
    EXPECT_FALSE(child.timedOut) << "attempt " << attempt;
    EXPECT_FALSE(child.signal.has_value()) << "attempt " << attempt << ": ended by signal " << child.signal.value_or(0);
    EXPECT_EQ(child.exitStatus, 0) << "attempt " << attempt << ": " << child.err;
    EXPECT_EQ(child.out, probeScreen("")) << "attempt " << attempt;
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(CloseSignals, RunnerSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

TEST_F(RunnerRun, KeysDroppedByAFullBufferAreReported) {
  std::string script;
  for (int i = 0; i < 18; ++i) script += "0.5 key a\n";
  script += "1 quit\n";
  const e2e::ChildRun child = run({"--headless", "--clock=virtual", keys(script)});
  EXPECT_EQ(child.exitStatus, 0);
  EXPECT_NE(child.err.find("orvanne: 3 keys were dropped: the keyboard buffer was full"), std::string::npos)
      << child.err;
  // The probe reads a key at a time, but the buffer filled within one poll point.
  EXPECT_EQ(child.out, probeScreen("", std::string(15, 'a')));
}

// Little-endian fields of a WAV header.
uint32_t field32(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

TEST_F(RunnerRun, AFileSinkGetsEverySampleOfMachineTime) {
  // A line input file that exists is taken; the output is silence, one sample per 1/6144 s, for the whole run.
  const std::string tone = scratch.file("tone.wav").string();
  {
    std::string wav = "RIFF";
    const uint32_t samples = 6144;
    auto put32 = [&wav](uint32_t v) {
      for (int i = 0; i < 4; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [&wav](uint16_t v) {
      wav += static_cast<char>(v & 0xFF);
      wav += static_cast<char>(v >> 8);
    };
    put32(36 + 2 * samples);
    wav += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(6144);
    put32(2 * 6144);
    put16(2);
    put16(16);
    wav += "data";
    put32(2 * samples);
    for (uint32_t k = 0; k < samples; ++k) put16(static_cast<uint16_t>((k % 32) * 1000));
    scratch.write("tone.wav", wav);
  }
  const e2e::ChildRun child = run({"--headless", "--clock=virtual", "--line-in=file:" + tone,
                                   "--audio-out=file:out.wav", "--max-run=1"});
  EXPECT_EQ(child.exitStatus, 0) << child.err;
  const std::string out = scratch.read("out.wav");
  ASSERT_GE(out.size(), 44u);
  EXPECT_EQ(field32(out, 40), 2u * 6144) << "one second of samples";
  EXPECT_EQ(out.size(), 44u + 2 * 6144);
}

TEST_F(RunnerRun, KeysFromATerminalInRawModeAndTheTerminalPutBack) {
  e2e::ChildOptions options;
  options.terminal = true;
  // Letters, a cursor key, a Cyrillic letter in UTF-8, a lone Esc, Enter, and the digit for the status.
  options.terminalInput = "ab\x1b[A\xd0\x96\x1b\r" "4";
  options.terminalWhen = probeWaiting;
  const e2e::ChildRun child = run({"--headless", "--clock=real", "--line-in=silence", "--cd=silence",
                                   "--mic=silence", "--audio-out=none", "--max-run=10"},
                                  options);
  if (!child.started && child.err.rfind("pseudo-terminal", 0) == 0) GTEST_SKIP() << child.err;
  EXPECT_EQ(child.exitStatus, 4) << child.err;
  EXPECT_EQ(child.out, probeScreen("", "ab<48>Ж←"));
  EXPECT_EQ(child.terminalRestored, true);
}

}  // namespace
}  // namespace platform
