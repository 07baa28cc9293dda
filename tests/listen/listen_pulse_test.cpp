// The listener on a real PulseAudio server of the test's own: the sound played into the room (paplay into a
// null sink) is captured from its monitor and heard as an event; a server that starts after the listener is
// found; a device name the server does not have is a clear refusal.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "e2e/support/pulse_server.hpp"
#include "listen/exit_status.hpp"
#include "listen/listen_scene.hpp"

namespace listening {
namespace {

using testing::eventLines;
using testing::ListenScene;
using namespace std::chrono_literals;

class ListenPulse : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!e2e::PulseServer::available()) GTEST_SKIP() << "PulseAudio is not installed (scripts/setup.sh)";
  }

  // Half a second of quiet, the pattern's sound, and a second of quiet.
  std::vector<int16_t> ring(const ListenScene& scene, uint8_t pattern) const {
    std::vector<int16_t> samples(3072, 0);
    samples.insert(samples.end(), scene.burst(pattern).begin(), scene.burst(pattern).end());
    samples.insert(samples.end(), 6144, 0);
    return samples;
  }
};

TEST_F(ListenPulse, TheSoundPlayedIntoTheRoomIsAnEvent) {
  ListenScene scene;
  e2e::PulseServer server(scene.path(), e2e::PulseServer::DefaultSource::monitor);
  ASSERT_TRUE(server.start()) << server.error();
  auto run = scene.start({"--input=default"}, server.clientEnvironment());
  ASSERT_TRUE(run->waitForErr("listening to default", 10s)) << run->err();
  ASSERT_TRUE(server.play("room", ring(scene, 7)));
  ASSERT_TRUE(run->waitForOut("\"pattern\":7", 10s)) << run->err();
  run->signal(SIGTERM);
  EXPECT_EQ(run->wait(10s), stoppedStatus) << run->err();
  const std::vector<std::string> lines = eventLines(run->out());
  ASSERT_EQ(lines.size(), 1u) << run->out();
  EXPECT_GE(nlohmann::json::parse(lines[0])["score"].get<double>(), 29.0);
  EXPECT_NE(run->err().find("s of sound; 0 samples lost"), std::string::npos) << run->err();
}

TEST_F(ListenPulse, ASoundServerThatStartsAfterTheListenerIsFound) {
  ListenScene scene;
  e2e::PulseServer server(scene.path(), e2e::PulseServer::DefaultSource::monitor);
  auto run = scene.start({"--input=default"}, server.clientEnvironment());
  ASSERT_TRUE(run->waitForErr("listening to default", 10s)) << run->err();
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(server.start()) << server.error();
  // Played until it is heard: the listener finds the server at its next look.
  ASSERT_TRUE(testing::eventually(
      [&] { return server.play("room", ring(scene, 3)) && run->out().find("\"pattern\":3") != std::string::npos; }, 40s))
      << run->err();
  run->signal(SIGTERM);
  EXPECT_EQ(run->wait(10s), stoppedStatus) << run->err();
}

TEST_F(ListenPulse, ADeviceTheServerDoesNotHaveIsRefused) {
  ListenScene scene;
  e2e::PulseServer server(scene.path());
  ASSERT_TRUE(server.start()) << server.error();
  auto run = scene.start({"--input=device:Attic Microphone"}, server.clientEnvironment());
  EXPECT_EQ(run->wait(20s), noDeviceStatus) << run->err();
  EXPECT_NE(run->err().find("no capture device \"Attic Microphone\""), std::string::npos) << run->err();

  auto list = std::make_unique<testing::BackgroundProcess>(
      std::vector<std::string>{ORVANNE_LISTEN_PROGRAM, "--list-devices"}, scene.path(), server.clientEnvironment());
  EXPECT_EQ(list->wait(20s), 0) << list->err();
  EXPECT_NE(list->out().find("  Monitor of Room\n"), std::string::npos) << list->out();
}

}  // namespace
}  // namespace listening
