// Whole runs of the program binary in a window on a real X server (a private Xvfb), in comparison mode on the
// real clock, losing the display in each way a desktop loses it: the window destroyed by another client
// without a close request (the input extension then refuses the window's requests with BadWindow), the
// program's connection killed (xdotool windowkill, as xkill does), the X server killed; and on a real Wayland
// compositor (weston, itself a window on the Xvfb, in a runtime directory of the test's own) that is killed.
// Each becomes the close request: status 0, the log's Finish row, the text screen on standard output, the
// end-of-run figures, and one notice that says what happened. A compositor that offers no seat, on which SDL's
// Wayland driver cannot start, is no display.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/support/program_files.hpp"
#include "e2e/support/run_child.hpp"
#include "e2e/support/x_server.hpp"
#include "platform/host/sound_file.hpp"

namespace {

constexpr const char* userExit = "Exit by User with ERRORLEVEL=0";
constexpr const char* xdotool = "/usr/bin/xdotool";

struct LossCase {
  const char* name;
  std::string action;  // shell commands; $w is the window, $x the X server's process
  std::string reason;  // in the notice's parentheses
};

void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

class LosingTheDisplay : public ::testing::Test {
 public:
  void SetUp() override {
    if (!x.running()) GTEST_SKIP() << x.error();
    scratch.write("patterns/patt001.wav", e2e::patternFile(e2e::noise(1, 3.0), "Door bell"));
    ASSERT_EQ(platform::writeSoundFile(inputs.file("line.wav").string(), platform::SoundFileType::wavPcm16,
                                       e2e::sampleRate, 1, e2e::noise(5, 20.0)),
              "");
  }

  // The shell runs `script` with the program's command line as "$@" and the X server's process as $x; its
  // status is the program's.
  e2e::ChildRun runLosingTheDisplay(const std::string& script,
                                    std::vector<std::pair<std::string, std::string>> environment) const {
    e2e::ChildOptions options;
    options.arguments = {"-c", script, "sh", ORVANNE_BINARY, "--clock=real",
                         "--line-in=file:" + inputs.file("line.wav").string(), "--cd=silence", "--mic=silence",
                         "--audio-out=none", "--scale=1", "/i"};
    environment.insert(environment.end(), {{"x", std::to_string(x.pid())},
                                           {"LSAN_OPTIONS", std::string("suppressions=") + X11_LEAK_SUPPRESSIONS}});
    options.environment = std::move(environment);
    options.workingDirectory = scratch.path();
    options.timeout = std::chrono::milliseconds(40000);
    e2e::ChildRun result = e2e::runChild("/bin/sh", options);
    EXPECT_TRUE(result.started) << result.err;
    EXPECT_FALSE(result.timedOut) << result.out << result.err;
    return result;
  }

  void expectEndedInOrder(const e2e::ChildRun& result, const std::string& reason) const {
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    EXPECT_NE(result.out.find(userExit), std::string::npos) << result.out;
    const std::string notice = "orvanne: the display is gone (" + reason;
    const size_t at = result.err.find(notice);
    EXPECT_NE(at, std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("orvanne: the display is gone", at + 1), std::string::npos) << "once:\n" << result.err;
    EXPECT_NE(result.err.find("orvanne: comparison blocks conditioned: "), std::string::npos) << result.err;
    const std::string log = scratch.read("listing.lst");
    EXPECT_NE(log.find("\xB3   Start   \xB3"), std::string::npos) << log;
    EXPECT_NE(log.find("\xB3   Finish  \xB3"), std::string::npos) << log;
  }

  e2e::XServer x;
  e2e::ScratchDirectory scratch{"orvanne-display"};
  e2e::ScratchDirectory inputs{"orvanne-display-inputs"};
};

class DisplayLost : public LosingTheDisplay, public ::testing::WithParamInterface<LossCase> {
  void SetUp() override {
    if (!std::filesystem::exists(xdotool)) GTEST_SKIP() << "xdotool is not installed (scripts/setup.sh installs it)";
    LosingTheDisplay::SetUp();
  }
};

TEST_P(DisplayLost, BecomesTheCloseRequestAndTheRunEndsInOrder) {
  // The shell starts the program, waits (at most 20 s) for its window, lets the comparison run for a second
  // and a half and takes the display away.
  const std::string script = "\"$@\" & p=$!; w=$(timeout 20 xdotool search --sync --name '^Orvanne v6.1$' | head -n 1); "
                             "sleep 1.5; " + GetParam().action + "; wait $p";
  const e2e::ChildRun result = runLosingTheDisplay(
      script, {{"DISPLAY", x.display()}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", "x11"}});
  expectEndedInOrder(result, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DisplayLost,
    // Which request of the gone window is refused first (BadWindow from the input extension, BadDrawable from
    // a geometry query) depends on the moment.
    ::testing::Values(LossCase{"theWindowDestroyedByAnotherClient", "xdotool windowclose $w",
                               "the X server refused a request of the window (Bad"},
                      LossCase{"theConnectionKilled", "xdotool windowkill $w",
                               "the connection to the X server was lost"},
                      LossCase{"theXServerKilled", "kill -KILL $x", "the connection to the X server was lost"}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

constexpr const char* weston = "/usr/bin/weston";

TEST_F(LosingTheDisplay, AWaylandCompositorKilledBecomesTheCloseRequestAndTheRunEndsInOrder) {
  if (!std::filesystem::exists(weston)) GTEST_SKIP() << "weston is not installed (scripts/setup.sh installs it)";
  // Weston in a window of the Xvfb (its headless backend offers no seat, without which SDL's Wayland driver
  // cannot start), serving a socket in the test's own runtime directory. The shell waits (at most 10 s) for
  // the socket and (at most 20 s) for the comparison to begin, lets it run for half a second and kills the
  // compositor; every line the program wrote on standard error must be its own.
  const std::string script =
      "mkdir -m 700 runtime; XDG_RUNTIME_DIR=$PWD/runtime DISPLAY=$xdisplay weston --no-config "
      "--backend=x11-backend.so --use-pixman --shell=kiosk-shell.so --socket=wl --idle-time=0 >weston.log 2>&1 & "
      "c=$!; trap 'kill -KILL $c 2>/dev/null' EXIT; "
      "i=0; while [ ! -S runtime/wl ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done; "
      "XDG_RUNTIME_DIR=$PWD/runtime \"$@\" & p=$!; "
      "i=0; while ! grep -q Start listing.lst 2>/dev/null && [ $i -lt 200 ]; do sleep 0.1; i=$((i+1)); done; "
      "sleep 0.5; kill -KILL $c; wait $p";
  const e2e::ChildRun result = runLosingTheDisplay(script, {{"xdisplay", x.display()},
                                                            {"DISPLAY", ""},
                                                            {"WAYLAND_DISPLAY", "wl"},
                                                            {"SDL_VIDEODRIVER", "wayland"}});
  expectEndedInOrder(result, "the connection to the Wayland compositor was lost: ");
  EXPECT_EQ(e2e::bareLines(result.err), std::vector<std::string>{}) << result.err;
}

TEST(WaylandWithoutASeat, IsNoDisplayAndTheRunGoesOnWithoutAWindow) {
  if (!std::filesystem::exists(weston)) GTEST_SKIP() << "weston is not installed (scripts/setup.sh installs it)";
  // Weston's headless backend has no keyboard or pointer, so it offers no seat: SDL's Wayland driver would
  // crash on it as it starts.
  e2e::ScratchDirectory scratch{"orvanne-seatless"};
  const std::string script =
      "mkdir -m 700 runtime; XDG_RUNTIME_DIR=$PWD/runtime weston --no-config --backend=headless-backend.so "
      "--shell=kiosk-shell.so --socket=wl --idle-time=0 >weston.log 2>&1 & c=$!; trap 'kill -KILL $c 2>/dev/null' EXIT; "
      "i=0; while [ ! -S runtime/wl ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done; "
      "XDG_RUNTIME_DIR=$PWD/runtime \"$@\"";
  e2e::ChildOptions options;
  options.arguments = {"-c", script, "sh", ORVANNE_BINARY, "--clock=virtual", "--max-run=0.2"};
  options.environment = {{"DISPLAY", ""},
                         {"WAYLAND_DISPLAY", "wl"},
                         {"SDL_VIDEODRIVER", "wayland"},
                         {"LSAN_OPTIONS", std::string("suppressions=") + X11_LEAK_SUPPRESSIONS}};
  options.workingDirectory = scratch.path();
  const e2e::ChildRun result = e2e::runChild("/bin/sh", options);
  ASSERT_TRUE(result.started) << result.err;
  EXPECT_FALSE(result.timedOut) << result.err;
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.err.find("orvanne: no display (the Wayland compositor offers no seat"), std::string::npos)
      << result.err;
  EXPECT_EQ(e2e::bareLines(result.err), std::vector<std::string>{}) << result.err;
}

}  // namespace
