// The program on a real sound server and with SDL's own drivers, as a user starts it: the devices it lists,
// what it says about a device it cannot open, and that every line it writes to standard error carries its
// name, whoever wrote it (the host, SDL, Wayland's client library, the key script's reader).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "e2e/support/pulse_server.hpp"
#include "e2e/support/run_child.hpp"

namespace e2e {
namespace {

using namespace std::chrono_literals;

struct SoundDevices : ::testing::Test {
  ScratchDirectory scratch{"sound-devices"};

  ChildRun run(const std::vector<std::string>& arguments,
               std::vector<std::pair<std::string, std::string>> environment) const {
    ChildOptions options;
    options.arguments = arguments;
    options.workingDirectory = scratch.path();
    environment.emplace_back("DISPLAY", "");
    environment.emplace_back("WAYLAND_DISPLAY", "");
    options.environment = std::move(environment);
    options.timeout = 30s;
    ChildRun result = runChild(ORVANNE_BINARY, options);
    EXPECT_TRUE(result.started) << result.err;
    EXPECT_FALSE(result.timedOut) << result.err;
    return result;
  }
};

TEST_F(SoundDevices, TheDevicesListedIncludeTheMonitorsAndAnUnknownNameIsNamedWithWhereToLook) {
  if (!PulseServer::available()) GTEST_SKIP() << "PulseAudio is not installed (scripts/setup.sh)";
  PulseServer server(scratch.path(), PulseServer::DefaultSource::monitor);
  ASSERT_TRUE(server.start()) << server.error();

  const ChildRun listing = run({"--list-devices"}, server.clientEnvironment());
  EXPECT_EQ(listing.exitStatus, 0) << listing.err;
  for (const char* name : {"Monitor of Room", "Monitor of Speakers", "Room Microphone", "Speakers"}) {
    EXPECT_NE(listing.out.find(std::string("  ") + name + "\n"), std::string::npos) << listing.out;
  }

  const ChildRun unknown =
      run({"--headless", "--max-run=1", "--line-in=device:Nope", "--cd=silence", "--mic=silence"},
          server.clientEnvironment());
  EXPECT_EQ(unknown.exitStatus, 0) << unknown.err;
  EXPECT_NE(unknown.err.find("orvanne: capture device \"Nope\" cannot be opened ("), std::string::npos)
      << unknown.err;
  EXPECT_NE(unknown.err.find("silence on Line-In until it is there; --list-devices shows the devices there are\n"),
            std::string::npos)
      << unknown.err;
  EXPECT_EQ(bareLines(unknown.err), std::vector<std::string>{}) << unknown.err;
}

TEST_F(SoundDevices, SdlsOwnNoticesAndTheKeyScriptsErrorsCarryTheProgramsName) {
  // SDL's disk driver announces itself through SDL's log.
  const ChildRun disk = run({"--headless", "--max-run=0.5", "--audio-out=none"},
                            {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILEIN", "/dev/zero"}});
  EXPECT_EQ(disk.exitStatus, 0) << disk.err;
  EXPECT_NE(disk.err.find("orvanne: SDL: "), std::string::npos) << disk.err;
  EXPECT_EQ(bareLines(disk.err), std::vector<std::string>{}) << disk.err;

  scratch.write("bad.keys", "soon key Enter\n0 key Nope\n");
  const ChildRun script = run({"--headless", "--clock=virtual", "--keys=bad.keys"}, {});
  EXPECT_EQ(script.exitStatus, 2) << script.err;
  EXPECT_NE(script.err.find("orvanne: bad.keys:1: bad time \"soon\""), std::string::npos) << script.err;
  EXPECT_NE(script.err.find("orvanne: bad.keys:2: unknown key \"Nope\""), std::string::npos) << script.err;
  EXPECT_EQ(bareLines(script.err), std::vector<std::string>{}) << script.err;
}

TEST_F(SoundDevices, WaylandsLibraryIsLeftAloneWhereItCannotReachACompositorAndOtherwiseSpeaksAsTheProgram) {
  // An X display that is not there and no runtime directory: SDL would look for a compositor next, and the
  // client library would complain about the directory.
  const std::pair<std::string, std::string> leaks{"LSAN_OPTIONS", std::string("suppressions=") + X11_LEAK_SUPPRESSIONS};
  const ChildRun noX =
      run({"--clock=virtual", "--max-run=0.2"}, {{"DISPLAY", ":4095"}, {"XDG_RUNTIME_DIR", ""}, leaks});
  EXPECT_EQ(noX.exitStatus, 0) << noX.err;
  EXPECT_NE(noX.err.find("orvanne: no display"), std::string::npos) << noX.err;
  EXPECT_EQ(noX.err.find("XDG_RUNTIME_DIR"), std::string::npos) << noX.err;
  EXPECT_EQ(bareLines(noX.err), std::vector<std::string>{}) << noX.err;

  // Asked for by name, the Wayland driver is tried all the same, and the library's complaint is the program's.
  const ChildRun asked =
      run({"--clock=virtual", "--max-run=0.2"}, {{"SDL_VIDEODRIVER", "wayland"}, {"XDG_RUNTIME_DIR", ""}, leaks});
  EXPECT_EQ(asked.exitStatus, 0) << asked.err;
  EXPECT_NE(asked.err.find("orvanne: Wayland: error: XDG_RUNTIME_DIR is invalid"), std::string::npos) << asked.err;
  EXPECT_EQ(bareLines(asked.err), std::vector<std::string>{}) << asked.err;
}

}  // namespace
}  // namespace e2e
