// The audio devices through SDL's disk driver: a known signal captured from the "device" through the ring,
// the card's ADC and its DMA into memory, as the program records; the card's output written to the playback
// "device"; a device that goes and comes back; no audio system at all. The device path may resample, so the
// signals are compared by their correlation, never byte for byte.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <numbers>
#include <thread>
#include <vector>

#include "platform/devices/card_rig.hpp"
#include "platform/host/audio_endpoints.hpp"
#include "platform/host/scratch_directory.hpp"
#include "platform/host/audio_devices/sdl_audio.hpp"
#include "platform/host/audio_devices/sdl_capture.hpp"
#include "platform/host/sdl/sdl_backend.hpp"
#include "platform/host/sdl/sdl_host.hpp"
#include "platform/host/audio_devices/sdl_playback.hpp"
#include "platform/host/sdl/sdl_test_environment.hpp"
#include "platform/pc/pc.hpp"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// One second of a rising chirp, 150 Hz to 2500 Hz: a sharp correlation peak, well inside the card's band.
std::vector<int16_t> chirp() {
  std::vector<int16_t> samples(cardSampleRate);
  for (size_t k = 0; k < samples.size(); ++k) {
    const double t = static_cast<double>(k) / cardSampleRate;
    const double phase = 2 * std::numbers::pi * (150 * t + 0.5 * 2350 * t * t);
    samples[k] = static_cast<int16_t>(std::lround(6000 * std::sin(phase)));
  }
  return samples;
}

void writeRaw(const std::string& path, const std::vector<int16_t>& samples) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
}

std::vector<int16_t> readRaw(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

double energyOf(const std::vector<int16_t>& samples) {
  double energy = 0;
  for (const int16_t s : samples) energy += static_cast<double>(s) * s;
  return energy;
}

// The best normalised correlation of `signal` anywhere in `recorded` (1 is the same shape at some delay).
double bestCorrelation(const std::vector<int16_t>& recorded, const std::vector<int16_t>& signal) {
  if (recorded.size() < signal.size()) return 0;
  const double signalEnergy = energyOf(signal);
  double best = 0;
  for (size_t lag = 0; lag + signal.size() <= recorded.size(); ++lag) {
    double product = 0;
    double energy = 0;
    for (size_t i = 0; i < signal.size(); ++i) {
      const double r = recorded[lag + i];
      product += r * signal[i];
      energy += r * r;
    }
    if (energy > 0) best = std::max(best, product / std::sqrt(energy * signalEnergy));
  }
  return best;
}

struct AudioFixture : ::testing::Test {
  testing::ScratchDirectory scratch;
  std::string captureFile = scratch.file("capture.raw");
  std::string playbackFile = scratch.file("playback.raw");
  std::vector<std::string> notices;
  std::shared_ptr<SdlAudio> audio;

  void startAudio(const std::vector<int16_t>& captured, const std::string& delay = "") {
    writeRaw(captureFile, captured);
    testing::useDiskAudio(captureFile, playbackFile, delay);
    std::string reason;
    audio = SdlAudio::start([this](std::string_view message) { notices.emplace_back(message); }, reason);
    ASSERT_TRUE(audio->running()) << reason;
  }
};

// What the card wrote to memory from two seconds of the device's input, as the program records it: the DSP's
// 16-bit input at 6144 Hz into halves of 256 samples, each copied out at its interrupt.
struct CardRecording {
  std::vector<int16_t> samples;
  uint64_t dropped = 0;  // samples the capture stream lost on the way
};

CardRecording recordThroughTheCard(AudioSource& line) {
  PcOptions options;
  options.clock = ClockMode::real;
  options.card.lineIn = &line;
  Pc pc(options);
  Machine& machine = pc.machine();
  devices_test::CardPorts card{machine};
  CardRecording recording;
  if (!card.resetDsp()) {
    ADD_FAILURE() << "the DSP did not answer its reset";
    return recording;
  }
  // Line-In alone into the ADC at full input level, the input gain at 0 dB.
  card.applyMixerSettings(0x18, 31);
  for (uint8_t reg : {0x3F, 0x40, 0x41, 0x42}) card.writeMixer(reg, 0);

  constexpr uint32_t half = 256;
  const uint32_t buffer = machine.memory().place(2 * half * 2, 131072)->physical();
  uint64_t halves = 0;
  machine.setVector(0x0D, [&] {  // IRQ 5
    card.acknowledgeAndEnd(5);
    std::vector<int16_t> block(half);
    machine.memory().copyOut(buffer + (halves % 2) * half * 2, block.data(), half * 2);
    recording.samples.insert(recording.samples.end(), block.begin(), block.end());
    ++halves;
  });
  machine.disableInterrupts();
  card.programDma(5, 0x54, buffer, 2 * half);  // auto-init, writing to memory
  for (uint8_t byte : {0x42, 0x18, 0x00, 0xBE, 0x10, 0xFF, 0x00}) card.writeDsp(byte);  // 6144 Hz, 16-bit in
  card.setIrqMasked(5, false);
  machine.enableInterrupts();

  // Two seconds of machine time on the real clock: the device's pace.
  while (recording.samples.size() < 2 * cardSampleRate) machine.idle();
  card.writeDsp(0xD5);
  recording.dropped = line.droppedSamples();
  return recording;
}

TEST_F(AudioFixture, AKnownSignalReachesMemoryThroughTheCardAsTheProgramRecords) {
  const std::vector<int16_t> signal = chirp();
  std::vector<int16_t> file(cardSampleRate / 4, 0);  // a quarter second of silence, then the chirp
  file.insert(file.end(), signal.begin(), signal.end());
  // A recording during which the host did not run the device's thread or this one in time has a gap that
  // says nothing of the path (the loss is counted): it is made again, at most three times in all.
  CardRecording recording;
  for (int attempt = 0; attempt < 3; ++attempt) {
    audio.reset();
    startAudio(file);
    std::string reason;
    std::unique_ptr<AudioSource> line = audio->openCapture("", reason);
    ASSERT_TRUE(reason.empty()) << reason;
    recording = recordThroughTheCard(*line);
    if (recording.dropped == 0) break;
  }
  ASSERT_EQ(recording.dropped, 0u) << "every recording lost samples: the host was too busy to judge the path";

  EXPECT_GT(bestCorrelation(recording.samples, signal), 0.9);
  // The signal arrived once, not doubled or spread: about as much energy as it has.
  EXPECT_GT(energyOf(recording.samples), 0.25 * energyOf(signal));
  EXPECT_LT(energyOf(recording.samples), 4.0 * energyOf(signal));
}

TEST_F(AudioFixture, TheCardsOutputIsPlayedByThePlaybackDevice) {
  startAudio({});
  std::string reason;
  std::unique_ptr<AudioSink> sink = audio->openPlayback(reason);
  ASSERT_TRUE(reason.empty()) << reason;
  // The card writes as machine time passes: here a block of 128 samples as each falls due on the real clock.
  std::vector<int16_t> signal = chirp();
  std::vector<int16_t> output(cardSampleRate / 8, 0);
  output.insert(output.end(), signal.begin(), signal.end());
  output.resize(output.size() + cardSampleRate / 8, 0);
  const auto start = Clock::now();
  for (size_t written = 0; written < output.size(); written += 128) {
    std::this_thread::sleep_until(start + std::chrono::microseconds(written * 1'000'000 / cardSampleRate));
    sink->write(output.data() + written, std::min<size_t>(128, output.size() - written));
  }
  sink->finish();
  sink.reset();
  const std::vector<int16_t> played = readRaw(playbackFile);
  EXPECT_GT(bestCorrelation(played, signal), 0.95);
}

TEST_F(AudioFixture, ACaptureDeviceThatGoesIsSilenceWithOneNoticeAndIsOpenedWhenItComesBack) {
  testing::useOffscreenVideo();
  std::string notice;
  std::unique_ptr<SdlHost> host = SdlHost::open(1, notice);
  ASSERT_TRUE(host) << notice;
  startAudio(std::vector<int16_t>(3 * cardSampleRate, 1000));
  host->attachAudio(audio);
  std::string reason;
  std::unique_ptr<SdlCaptureSource> source = audio->openCapture("", reason);
  ASSERT_TRUE(reason.empty()) << reason;
  Machine machine{ClockMode::virtualTime};

  // Reads as the card makes them; true once the device's samples come through.
  auto hearsTheDevice = [&](std::chrono::milliseconds within) {
    const auto deadline = Clock::now() + within;
    std::vector<int16_t> samples(64);
    while (Clock::now() < deadline) {
      source->read(samples.data(), samples.size());
      if (std::any_of(samples.begin(), samples.end(), [](int16_t s) { return s != 0; })) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  auto sendDeviceEvent = [&](uint32_t type, uint32_t which) {
    SDL_Event event{};
    event.type = type;
    event.adevice.which = which;
    event.adevice.iscapture = 1;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    host->pollInput(machine);
  };

  ASSERT_TRUE(hearsTheDevice(std::chrono::seconds(2)));
  const SDL_AudioDeviceID id = source->device().id();
  sendDeviceEvent(SDL_AUDIODEVICEREMOVED, id);
  sendDeviceEvent(SDL_AUDIODEVICEREMOVED, id);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "the default capture device is gone: silence until it comes back");
  EXPECT_FALSE(source->device().isOpen());
  const uint64_t droppedBefore = source->droppedSamples();
  // Within the second before the next look for the device, nothing of it comes through.
  EXPECT_FALSE(hearsTheDevice(std::chrono::milliseconds(300)));
  EXPECT_EQ(source->droppedSamples(), droppedBefore) << "a missing device is silence, not loss";

  sendDeviceEvent(SDL_AUDIODEVICEADDED, 0);
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[1], "the default capture device is back");
  EXPECT_TRUE(hearsTheDevice(std::chrono::seconds(2)));
}

TEST_F(AudioFixture, AProgramThatDoesNotPollLosesTheOldestSamplesCounted) {
  // The disk device waiting a millisecond for each buffer delivers some twenty times faster than real time:
  // in a second far more than the ring holds. The file lasts long enough that the device is still
  // delivering it however late this thread first reads.
  startAudio(std::vector<int16_t>(120 * cardSampleRate, 7), "1");
  std::string reason;
  std::unique_ptr<AudioSource> source = audio->openCapture("", reason);
  ASSERT_TRUE(reason.empty()) << reason;
  std::vector<int16_t> samples(64);
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  do {
    source->read(samples.data(), samples.size());  // until the cushion is there and the stream runs
  } while (samples.back() != 7 && Clock::now() < deadline);
  ASSERT_EQ(samples.back(), 7);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  source->read(samples.data(), samples.size());
  EXPECT_GE(source->droppedSamples(), SdlCaptureSource::ringSamples);
}

TEST_F(AudioFixture, DevicesAreListedAndAnUnknownNameFallsBackToSilenceWithANotice) {
  startAudio({});
  const AudioDeviceNames names = audio->deviceNames();
  ASSERT_FALSE(names.capture.empty());
  ASSERT_FALSE(names.playback.empty());
  const std::string listing = audio->listing();
  for (const std::string& name : names.capture) EXPECT_NE(listing.find("  " + name + "\n"), std::string::npos);
  for (const std::string& name : names.playback) EXPECT_NE(listing.find("  " + name + "\n"), std::string::npos);
  // A device named on the command line opens by that name.
  std::string reason;
  EXPECT_TRUE(audio->openCapture(names.capture.front(), reason)->device().isOpen()) << reason;

  HostOptions options;
  options.mic = {AudioSourceKind::device, "no such microphone", false};
  options.audioOut = {AudioSinkKind::systemDefault, ""};
  AudioEndpoints endpoints = openAudioEndpoints(options, audioDevicesOf(audio), {});
  ASSERT_TRUE(endpoints.ok) << endpoints.error;
  ASSERT_TRUE(endpoints.mic);
  std::vector<int16_t> samples(16, -1);
  endpoints.mic->read(samples.data(), samples.size());
  EXPECT_EQ(samples, std::vector<int16_t>(16, 0));
  ASSERT_EQ(endpoints.notices.size(), 1u);
  EXPECT_NE(endpoints.notices[0].find("Microphone"), std::string::npos) << endpoints.notices[0];
}

TEST(SdlAudioStart, NoAudioSystemIsAReasonNotAFailure) {
  ::setenv("SDL_AUDIODRIVER", "no-such-audio", 1);
  std::string reason;
  const std::shared_ptr<SdlAudio> audio = SdlAudio::start({}, reason);
  EXPECT_FALSE(audio->running());
  EXPECT_FALSE(reason.empty());
  EXPECT_NE(audio->listing().find(reason), std::string::npos) << audio->listing();
}

}  // namespace
}  // namespace platform
