#include "listen/block_source.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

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
bool isSoundServer(const std::string& driver) {
  return driver == "pulseaudio" || driver == "pipewire" || driver == "jack";
}

// A capture device by name (empty: the system's default), by the host's rules for devices: one that is not
// there (a listener started at boot comes up before the sound server), or goes, is silence with a notice and is
// looked for again; a sound server that starts late is found.
class DeviceSource final : public BlockSource {
 public:
  DeviceSource(const std::string& name, platform::NoticeSink notify) {
    std::string reason;
    audio_ = platform::SdlAudio::start(std::move(notify), reason);
    if (audio_->running() && !name.empty() && isSoundServer(audio_->driverName())) {
      const std::vector<std::string> names = audio_->deviceNames().capture;
      if (std::find(names.begin(), names.end(), name) == names.end()) {
        unknown_ = "no capture device \"" + name + "\" (--list-devices shows the names)";
        return;
      }
    }
    capture_ = audio_->openCapture(name, reason);
  }

  // Set when the sound server is there and lists no device of that name: a mistake, not a late device.
  const std::string& unknownDevice() const { return unknown_; }

  // A block is read as soon as the device has delivered it, so a burst that comes late (a busy machine, a sound
  // server's large fragments) is waited for, not heard as a gap. A device that delivers nothing (gone, or not
  // there yet) gives silence at the pace of the clock.
  bool next(MutableBlock block, const std::atomic<bool>& stop) override {
    const Clock::time_point deadline = Clock::now() + (quiet_ ? blockTime : std::chrono::nanoseconds(longestWait));
    while (capture_->available() < block.size() && Clock::now() < deadline) {
      if (stop.load()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    quiet_ = capture_->available() < block.size();
    capture_->read(block.data(), block.size());
    return !stop.load();
  }

  uint64_t lostSamples() const override { return capture_->droppedSamples(); }

 private:
  // Longer than any device's delivery has been seen to lag, far shorter than the ring the device fills.
  static constexpr auto longestWait = std::chrono::milliseconds(500);

  std::shared_ptr<platform::SdlAudio> audio_;
  std::unique_ptr<platform::SdlCaptureSource> capture_;
  bool quiet_ = false;
  std::string unknown_;
};

}  // namespace

MadeBlockSource makeBlockSource(const std::string& spec, const std::string& audioDriver, platform::NoticeSink notify) {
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
  auto device = std::make_unique<DeviceSource>(name, std::move(notify));
  made.error = device->unknownDevice();
  if (made.error.empty()) made.source = std::move(device);
  return made;
}

}  // namespace listening
