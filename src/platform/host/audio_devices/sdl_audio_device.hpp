#pragma once
// One SDL audio device that a source or sink keeps for the run: at 6144 Hz, mono, 16-bit (SDL converts from
// the device's own rate and format), with a small buffer. A device that is not there when the run starts,
// or that disappears during it (unplugged, the sound server stopped), is closed, its owner is told, and it
// is looked for again a few times a minute (at once when SDL reports a device added) until it opens; each
// change is said once.

#include <SDL_audio.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

class SdlAudio;

class SdlAudioDevice {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  // The device buffer: 128 samples are 20.8 ms at 6144 Hz.
  static constexpr uint16_t bufferSamples = 128;
  // A missing device is looked for 1, 2, 4, 8 s after it went, then every 15 s.
  static constexpr std::chrono::seconds firstRetry{1};
  static constexpr std::chrono::seconds longestRetry{15};

  // `name` empty: the system's default device. `onChange(true)` after every opening, `onChange(false)` when
  // the device went away.
  SdlAudioDevice(SdlAudio& audio, bool capture, std::string name, SDL_AudioCallback callback, void* userdata,
                 std::function<void(bool open)> onChange);
  ~SdlAudioDevice();
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  // Opens and starts the device; false with SDL's reason when it cannot, and then it is looked for again.
  bool start(std::string& reason);
  void close();
  bool isOpen() const { return id_ != 0; }
  // Not open and looked for.
  bool missing() const { return missing_; }
  SDL_AudioDeviceID id() const { return id_; }
  bool capture() const { return capture_; }
  const std::string& name() const { return name_; }
  // The buffer SDL granted, in samples at 6144 Hz.
  uint16_t grantedSamples() const { return granted_; }
  // "the default capture device", "playback device \"NAME\"".
  std::string description() const;

  // The device was taken away: close it, tell the owner, say so once.
  void markLost();
  // Looks whether an open device still runs (SDL stops a device it lost).
  void checkStatus();
  // Whether a missing device is to be looked for now.
  bool retryDue(TimePoint now) const { return missing_ && now >= nextRetry_; }
  // Tries to open a missing device (skipped while a named one is not listed); says so when it opens.
  void retry(TimePoint now);

 private:
  bool open(std::string& reason);
  void scheduleRetry(TimePoint now);

  SdlAudio& audio_;
  bool capture_;
  std::string name_;
  SDL_AudioCallback callback_;
  void* userdata_;
  std::function<void(bool)> onChange_;
  SDL_AudioDeviceID id_ = 0;
  uint16_t granted_ = bufferSamples;
  bool missing_ = false;
  bool everOpen_ = false;
  unsigned attempts_ = 0;
  TimePoint nextRetry_{};
};

}  // namespace platform
