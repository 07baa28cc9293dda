#pragma once
// One SDL audio device that a source or sink keeps open for the run: at 6144 Hz, mono, 16-bit (SDL converts
// from the device's own rate and format), with a small buffer. When the device disappears (unplugged) it is
// closed, its owner is told, and it is opened again once a device of that name is there again.

#include <SDL_audio.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/host/wav_sink.hpp"

namespace platform {

class SdlAudio;

class SdlAudioDevice {
 public:
  // The device buffer: 128 samples are 20.8 ms at 6144 Hz.
  static constexpr uint16_t bufferSamples = 128;

  // `name` empty: the system's default device. `onChange(true)` after every opening, `onChange(false)` when
  // the device went away.
  SdlAudioDevice(SdlAudio& audio, bool capture, std::string name, SDL_AudioCallback callback, void* userdata,
                 std::function<void(bool open)> onChange);
  ~SdlAudioDevice();
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  // Opens and starts the device; false with SDL's reason when it cannot.
  bool open(std::string& reason);
  void close();
  bool isOpen() const { return id_ != 0; }
  bool lost() const { return lost_; }
  SDL_AudioDeviceID id() const { return id_; }
  bool capture() const { return capture_; }
  // The buffer SDL granted, in samples at 6144 Hz.
  uint16_t grantedSamples() const { return granted_; }
  // "the default capture device", "playback device \"NAME\"".
  std::string description() const;

  // The device was taken away: close it, tell the owner, say so once.
  void markLost();
  // Looks whether an open device still runs (SDL stops a device it lost).
  void checkStatus();
  // While lost: opens the device again when one of its name is listed; `now` paces the attempts.
  void retry(std::chrono::steady_clock::time_point now, bool immediately);

 private:
  SdlAudio& audio_;
  bool capture_;
  std::string name_;
  SDL_AudioCallback callback_;
  void* userdata_;
  std::function<void(bool)> onChange_;
  SDL_AudioDeviceID id_ = 0;
  uint16_t granted_ = bufferSamples;
  bool lost_ = false;
  std::chrono::steady_clock::time_point nextRetry_{};
};

}  // namespace platform
