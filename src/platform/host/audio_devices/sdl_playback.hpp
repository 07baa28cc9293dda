#pragma once
// The card's output sounded by the system's default playback device. The card's writes go into the ring at
// the machine's pace; SDL's playback thread takes them out through a PlaybackFeeder.

#include <SDL_audio.h>

#include <memory>
#include <string>

#include "platform/host/audio_devices/sample_ring.hpp"
#include "platform/host/audio_devices/sdl_audio_device.hpp"
#include "platform/host/audio_devices/stream_pacing.hpp"
#include "platform/machine/audio_stream.hpp"

namespace platform {

class SdlAudio;

class SdlPlaybackSink final : public AudioSink {
 public:
  static constexpr size_t ringSamples = 16384;
  static constexpr size_t firstCushion = 4 * SdlAudioDevice::bufferSamples;  // 83 ms
  static constexpr size_t largestCushion = 1536;                             // 250 ms
  static constexpr size_t longestDelay = 3072;                               // 500 ms

  // Always a sink; `reason` is set when the device is not there now.
  static std::unique_ptr<SdlPlaybackSink> open(std::shared_ptr<SdlAudio> audio, std::string& reason);
  ~SdlPlaybackSink() override;

  void write(const int16_t* samples, size_t count) override;
  // Lets what is still in the ring play out (at most half a second), then closes the device.
  void finish() override;

  SdlAudioDevice& device() { return device_; }

 private:
  explicit SdlPlaybackSink(std::shared_ptr<SdlAudio> audio);
  static void SDLCALL take(void* userdata, Uint8* stream, int length);

  std::shared_ptr<SdlAudio> audio_;
  SampleRing ring_{ringSamples};
  PlaybackFeeder feeder_;
  SdlAudioDevice device_;
  bool finished_ = false;
};

}  // namespace platform
