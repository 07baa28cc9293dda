#include "listen/block_source.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <SDL.h>

#include "platform/host/audio_devices/sdl_audio.hpp"
#include "platform/host/audio_devices/sdl_capture.hpp"
#include "platform/host/sound_file.hpp"
#include "platform/machine/audio_stream.hpp"

namespace listening {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto blockTime = std::chrono::nanoseconds(1'000'000'000LL * matching::blockSamples / platform::cardSampleRate);

// Hands out blocks at the pace of the input's own clock: a block is due 1/24 s after the one before. After a
// long stall (the machine slept) the pace starts again from now rather than racing to catch up.
class Pacer {
 public:
  // False when `stop` was set while waiting.
  bool wait(const std::atomic<bool>& stop) {
    const Clock::time_point now = Clock::now();
    if (due_ == Clock::time_point{} || now - due_ > std::chrono::seconds(2)) due_ = now;
    while (!stop.load()) {
      const Clock::time_point at = Clock::now();
      if (at >= due_) break;
      std::this_thread::sleep_for(std::min<Clock::duration>(due_ - at, std::chrono::milliseconds(50)));
    }
    due_ += blockTime;
    return !stop.load();
  }

 private:
  Clock::time_point due_{};
};

class FileSource final : public BlockSource {
 public:
  FileSource(std::vector<int16_t> samples, bool loop) : samples_(std::move(samples)), loop_(loop) {}

  bool next(MutableBlock block, const std::atomic<bool>& stop) override {
    if (at_ >= samples_.size()) {
      if (!loop_ || samples_.empty()) return false;
      at_ = 0;
    }
    if (!pacer_.wait(stop)) return false;
    const std::size_t n = std::min(block.size(), samples_.size() - at_);
    std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(at_), n, block.begin());
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(n), block.end(), int16_t{0});
    at_ += n;
    return true;
  }

 private:
  std::vector<int16_t> samples_;
  bool loop_;
  std::size_t at_ = 0;
  Pacer pacer_;
};

// Raw little-endian 16-bit samples, paced by whoever writes them (a recorder in a pipe).
class StandardInputSource final : public BlockSource {
 public:
  bool next(MutableBlock block, const std::atomic<bool>& stop) override {
    auto* bytes = reinterpret_cast<unsigned char*>(raw_);
    std::size_t have = 0;
    while (have < sizeof raw_) {
      if (stop.load()) return false;
      const ssize_t n = ::read(STDIN_FILENO, bytes + have, sizeof raw_ - have);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      have += static_cast<std::size_t>(n);
    }
    for (std::size_t i = 0; i < block.size(); ++i) {
      block[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return true;
  }

 private:
  int16_t raw_[matching::blockSamples];
};

// SDL's drivers that talk to a sound server: with one of them up, a device name it does not list is a mistake.
bool isSoundServer(const char* driver) {
  const std::string name = driver != nullptr ? driver : "";
  return name == "pulseaudio" || name == "pipewire" || name == "jack";
}

// A capture device by name (empty: the system's default). Until the sound server is there (a listener started
// at boot comes up before it) the input is silence and the device is looked for every few seconds; a device
// that goes away later is looked after by the host's audio code.
class DeviceSource final : public BlockSource {
 public:
  DeviceSource(std::string name, platform::HostReport report) : name_(std::move(name)), report_(std::move(report)) {}

  // The first look: an error when the sound server is there and lists no device of that name.
  std::string firstLook() {
    look();
    return unknown_;
  }

  bool next(MutableBlock block, const std::atomic<bool>& stop) override {
    if (!pacer_.wait(stop)) return false;
    if (!capture_ && Clock::now() >= nextLook_) look();
    if (capture_) {
      capture_->read(block.data(), block.size());
    } else {
      std::fill(block.begin(), block.end(), int16_t{0});
    }
    return true;
  }

  uint64_t lostSamples() const override { return capture_ ? capture_->droppedSamples() : 0; }

 private:
  void look() {
    nextLook_ = Clock::now() + std::chrono::seconds(2);
    std::string reason;
    if (!audio_) audio_ = platform::SdlAudio::start(report_, reason);
    if (audio_->running()) {
      const bool server = isSoundServer(SDL_GetCurrentAudioDriver());
      const std::vector<std::string> names = audio_->deviceNames().capture;
      if (!name_.empty() && std::find(names.begin(), names.end(), name_) == names.end()) {
        reason = "no capture device \"" + name_ + "\"";
        if (server) unknown_ = reason + " (--list-devices shows the names)";
      } else {
        // A source for a device that is not there keeps looking for it itself; this one looks on its own terms.
        std::unique_ptr<platform::SdlCaptureSource> opened = audio_->openCapture(name_, reason);
        if (reason.empty()) capture_ = std::move(opened);
      }
    }
    if (capture_) {
      if (waiting_) report_("orvanne-listen: capturing from " + description());
      return;
    }
    // The audio system is started afresh at the next look, so a sound server that came up meanwhile is found.
    audio_.reset();
    if (!waiting_ && unknown_.empty()) {
      report_("orvanne-listen: waiting for " + description() + " (" + reason + ")");
    }
    waiting_ = true;
  }

  std::string description() const {
    return name_.empty() ? std::string("the default capture device") : "capture device \"" + name_ + "\"";
  }

  std::string name_;
  platform::HostReport report_;
  std::shared_ptr<platform::SdlAudio> audio_;
  std::unique_ptr<platform::AudioSource> capture_;
  Pacer pacer_;
  Clock::time_point nextLook_{};
  bool waiting_ = false;
  std::string unknown_;
};

}  // namespace

MadeBlockSource makeBlockSource(const std::string& spec, const std::string& audioDriver, platform::HostReport report) {
  MadeBlockSource made;
  if (spec == "-") {
    made.source = std::make_unique<StandardInputSource>();
    return made;
  }
  if (spec.rfind("file:", 0) == 0) {
    std::string path = spec.substr(5);
    const bool loop = path.size() > 5 && path.ends_with(",loop");
    if (loop) path.resize(path.size() - 5);
    platform::DecodedSound sound = platform::decodeSoundFile(path);
    if (!sound.ok) {
      made.error = sound.error;
      return made;
    }
    made.source = std::make_unique<FileSource>(std::move(sound.samples), loop);
    return made;
  }
  std::string name;
  if (spec.rfind("device:", 0) == 0) {
    name = spec.substr(7);
  } else if (spec != "default") {
    made.error = "--input=" + spec + ": default, device:NAME, file:PATH[,loop] or - expected";
    return made;
  }
  if (!audioDriver.empty()) ::setenv("SDL_AUDIODRIVER", audioDriver.c_str(), 1);
  auto device = std::make_unique<DeviceSource>(name, std::move(report));
  made.error = device->firstLook();
  if (made.error.empty()) made.source = std::move(device);
  return made;
}

}  // namespace listening
