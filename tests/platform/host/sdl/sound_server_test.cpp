// The audio devices on a real sound server, as desktops have them: a private PulseAudio server with null
// sinks, a remapped monitor and the monitors themselves, driven with its own tools, stopped and started again
// under the devices. What is judged is what a user sees: which devices there are, whether a sound played
// into the room reaches the input, and the notices; never a count of samples, which would depend on the load.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "e2e/support/pulse_server.hpp"
#include "e2e/support/run_child.hpp"
#include "platform/host/audio_devices/sdl_audio.hpp"
#include "platform/host/audio_devices/sdl_capture.hpp"
#include "platform/machine/audio_stream.hpp"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A second of a loud square wave at 384 Hz: unmistakable in the silence of a null sink.
std::vector<int16_t> tone(double seconds = 1.0) {
  std::vector<int16_t> samples(static_cast<size_t>(seconds * cardSampleRate));
  for (size_t k = 0; k < samples.size(); ++k) samples[k] = (k / 8) % 2 == 0 ? 12000 : -12000;
  return samples;
}

struct SoundServer : ::testing::Test {
  e2e::ScratchDirectory scratch{"sound-server"};
  std::vector<std::string> notices;
  std::shared_ptr<SdlAudio> audio;

  void SetUp() override {
    if (!e2e::PulseServer::available()) GTEST_SKIP() << "PulseAudio is not installed (scripts/setup.sh)";
  }

  void startAudio(const e2e::PulseServer& server) {
    server.useInThisProcess();
    std::string reason;
    audio = SdlAudio::start([this](std::string_view message) { notices.emplace_back(message); }, reason);
  }

  size_t noticesWith(const std::string& text) const {
    return static_cast<size_t>(std::count_if(notices.begin(), notices.end(), [&](const std::string& notice) {
      return notice.find(text) != std::string::npos;
    }));
  }
};

// Reads the sources as a card would, on the real clock, while a tone plays into the room again and again,
// until every source has heard it or the time is up.
bool hearTheRoom(const e2e::PulseServer& server, const std::vector<AudioSource*>& sources,
                 std::chrono::seconds within) {
  const auto deadline = Clock::now() + within;
  std::vector<bool> heard(sources.size(), false);
  std::thread player([&] {
    while (Clock::now() < deadline && !std::all_of(heard.begin(), heard.end(), [](bool h) { return h; })) {
      server.play("room", tone(0.5));
    }
  });
  std::vector<int16_t> samples(256);
  while (Clock::now() < deadline && !std::all_of(heard.begin(), heard.end(), [](bool h) { return h; })) {
    for (size_t i = 0; i < sources.size(); ++i) {
      sources[i]->read(samples.data(), samples.size());
      if (std::any_of(samples.begin(), samples.end(), [](int16_t s) { return std::abs(s) > 2000; })) {
        heard[i] = true;
      }
    }
    std::this_thread::sleep_for(40ms);
  }
  const bool all = std::all_of(heard.begin(), heard.end(), [](bool h) { return h; });
  player.join();
  return all;
}

// Reads for a while so that the sources look after their devices, without judging what they hear.
void readFor(const std::vector<AudioSource*>& sources, std::chrono::milliseconds time) {
  const auto deadline = Clock::now() + time;
  std::vector<int16_t> samples(256);
  while (Clock::now() < deadline) {
    for (AudioSource* source : sources) source->read(samples.data(), samples.size());
    std::this_thread::sleep_for(40ms);
  }
}

TEST_F(SoundServer, MonitorsAreListedAndOpenByNameLikeAnyCaptureDevice) {
  e2e::PulseServer server(scratch.path());
  ASSERT_TRUE(server.start()) << server.error();
  startAudio(server);
  ASSERT_TRUE(audio->running()) << audio->reason();
  const AudioDeviceNames names = audio->deviceNames();
  for (const char* name : {"Monitor of Room", "Monitor of Speakers", "Room Microphone"}) {
    EXPECT_NE(std::find(names.capture.begin(), names.capture.end(), name), names.capture.end())
        << name << " is not listed";
    EXPECT_NE(audio->listing().find(std::string("  ") + name + "\n"), std::string::npos) << audio->listing();
  }
  std::string reason;
  std::unique_ptr<SdlCaptureSource> monitor = audio->openCapture("Monitor of Room", reason);
  ASSERT_TRUE(reason.empty()) << reason;
  EXPECT_TRUE(hearTheRoom(server, {monitor.get()}, 10s));
}

TEST_F(SoundServer, ADefaultMonitorIsHeardAgainAfterTheServerRestartsWithOneNoticeEachWay) {
  e2e::PulseServer server(scratch.path(), e2e::PulseServer::DefaultSource::monitor);
  ASSERT_TRUE(server.start()) << server.error();
  startAudio(server);
  // Three inputs on the default device, as the program's Line-In, CD and microphone are by default.
  std::string reason;
  std::vector<std::unique_ptr<SdlCaptureSource>> inputs;
  for (int i = 0; i < 3; ++i) {
    inputs.push_back(audio->openCapture("", reason));
    ASSERT_TRUE(reason.empty()) << reason;
  }
  const std::vector<AudioSource*> sources = {inputs[0].get(), inputs[1].get(), inputs[2].get()};
  ASSERT_TRUE(hearTheRoom(server, sources, 10s));

  server.stop();
  readFor(sources, 1500ms);
  EXPECT_EQ(noticesWith("the default capture device is gone"), 1u) << ::testing::PrintToString(notices);
  ASSERT_TRUE(server.start()) << server.error();
  EXPECT_TRUE(hearTheRoom(server, sources, 20s)) << ::testing::PrintToString(notices);
  EXPECT_EQ(noticesWith("the default capture device is back"), 1u) << ::testing::PrintToString(notices);
}

TEST_F(SoundServer, AServerThatStartsAfterTheProgramIsFound) {
  e2e::PulseServer server(scratch.path());
  startAudio(server);
  EXPECT_FALSE(audio->running());
  std::string reason;
  std::unique_ptr<SdlCaptureSource> line = audio->openCapture("", reason);
  EXPECT_FALSE(reason.empty());
  readFor({line.get()}, 1500ms);
  ASSERT_TRUE(server.start()) << server.error();
  EXPECT_TRUE(hearTheRoom(server, {line.get()}, 20s)) << ::testing::PrintToString(notices);
  EXPECT_EQ(noticesWith("the default capture device is there now"), 1u) << ::testing::PrintToString(notices);
}

}  // namespace
}  // namespace platform
