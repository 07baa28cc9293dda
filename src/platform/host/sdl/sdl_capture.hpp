#pragma once
// A card input fed by an SDL capture device. SDL's capture thread only writes into the ring; the card's reads
// take the samples out at the machine's pace through a CaptureReader. The ring holds 2.7 s, so a program
// that does not poll for longer than that loses the oldest samples (counted), never the newest.

#include <SDL_audio.h>

#include <memory>
#include <string>

#include "platform/host/sdl/sample_ring.hpp"
#include "platform/host/sdl/sdl_audio_device.hpp"
#include "platform/host/sdl/stream_pacing.hpp"
#include "platform/machine/audio_stream.hpp"

namespace platform {

class SdlAudio;

class SdlCaptureSource final : public AudioSource {
 public:
  static constexpr size_t ringSamples = 16384;
  // The cushion grows after each underrun up to this (a quarter second), for devices that deliver unevenly.
  static constexpr size_t largestCushion = 1536;

  // Nothing, with the reason, when the device cannot be opened.
  static std::unique_ptr<SdlCaptureSource> open(std::shared_ptr<SdlAudio> audio, const std::string& name,
                                                std::string& reason);
  ~SdlCaptureSource() override;

  void read(int16_t* out, size_t count) override;
  uint64_t droppedSamples() const override { return reader_.dropped(); }

  // For the window's device events and for tests.
  SdlAudioDevice& device() { return device_; }

 private:
  SdlCaptureSource(std::shared_ptr<SdlAudio> audio, const std::string& name);
  static void SDLCALL deliver(void* userdata, Uint8* stream, int length);

  std::shared_ptr<SdlAudio> audio_;
  // The ring outlives the device (members go in reverse order), so the callback never writes into freed memory.
  SampleRing ring_{ringSamples};
  CaptureReader reader_;
  SdlAudioDevice device_;
};

}  // namespace platform
