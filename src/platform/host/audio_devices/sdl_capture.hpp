#pragma once
// The inputs fed by an SDL capture device. One stream a device: SDL's capture thread writes what the device
// delivers into the ring of every input that hears it; each input takes its samples out of its own ring at
// its reader's pace through a CaptureReader. A ring holds 2.7 s, so a reader that does not poll for longer
// than that loses the oldest samples (counted), never the newest.

#include <SDL_audio.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host/audio_devices/sample_ring.hpp"
#include "platform/host/audio_devices/sdl_audio_device.hpp"
#include "platform/host/audio_devices/stream_pacing.hpp"
#include "platform/machine/audio_stream.hpp"

namespace platform {

class SdlAudio;

// One capture device and the inputs that hear it.
class SdlCaptureStream {
 public:
  SdlCaptureStream(SdlAudio& audio, const std::string& name);
  SdlCaptureStream(const SdlCaptureStream&) = delete;
  SdlCaptureStream& operator=(const SdlCaptureStream&) = delete;

  struct Listener {
    SampleRing* ring;
    CaptureReader* reader;
  };
  void join(Listener listener);
  void leave(const SampleRing* ring);

  SdlAudioDevice& device() { return device_; }

 private:
  static void SDLCALL deliver(void* userdata, Uint8* stream, int length);

  // Changed on the reading thread while the device's thread may be delivering.
  std::mutex listenersLock_;
  std::vector<Listener> listeners_;
  SdlAudioDevice device_;
};

class SdlCaptureSource final : public AudioSource {
 public:
  static constexpr size_t ringSamples = 16384;
  // The cushion grows after each underrun up to this (a quarter second), for devices that deliver unevenly.
  static constexpr size_t largestCushion = 1536;

  ~SdlCaptureSource() override;

  void read(int16_t* out, size_t count) override;
  uint64_t droppedSamples() const override { return reader_.dropped(); }
  // Samples the device has delivered and this input not yet read: a reader that goes by the device's own pace
  // (the listener) reads when a block is there, rather than by a clock of its own.
  size_t available() const { return ring_.available(); }

  // For the window's device events and for tests.
  SdlAudioDevice& device() { return stream_->device(); }

 private:
  friend class SdlAudio;
  SdlCaptureSource(std::shared_ptr<SdlAudio> audio, std::shared_ptr<SdlCaptureStream> stream);

  std::shared_ptr<SdlAudio> audio_;
  SampleRing ring_{ringSamples};
  CaptureReader reader_;
  // Last, so that it leaves the stream (and the device's thread stops writing into the ring) first.
  std::shared_ptr<SdlCaptureStream> stream_;
};

}  // namespace platform
