/*
 * Carries samples from SDL's capture thread to the card's reads. The callback writes into the ring
 * and read takes them out through reader_, which is suspended while the device is lost and resumed
 * when it opens again.
 */
#include "platform/host/sdl/sdl_capture.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/host/sdl/sdl_audio.hpp"

namespace platform {

SdlCaptureSource::SdlCaptureSource(std::shared_ptr<SdlAudio> audio, const std::string& name)
    : audio_(std::move(audio)),
      reader_(ring_, 2 * SdlAudioDevice::bufferSamples, largestCushion),
      device_(*audio_, true, name, &SdlCaptureSource::deliver, &ring_, [this](bool open) {
        if (open) {
          reader_.resume();
        } else {
          reader_.suspend();
        }
      }) {}

std::unique_ptr<SdlCaptureSource> SdlCaptureSource::open(std::shared_ptr<SdlAudio> audio, const std::string& name,
                                                         std::string& reason) {
  std::unique_ptr<SdlCaptureSource> source(new SdlCaptureSource(std::move(audio), name));
  if (!source->device_.open(reason)) return nullptr;
  return source;
}

// Ends the callback before any member is destroyed; the device's own destructor then finds it
// already closed.
SdlCaptureSource::~SdlCaptureSource() { device_.close(); }

void SDLCALL SdlCaptureSource::deliver(void* userdata, Uint8* stream, int length) {
  auto& ring = *static_cast<SampleRing*>(userdata);
  // Copied out in pieces rather than read in place, so nothing depends on the alignment of SDL's buffer.
  int16_t samples[256];
  size_t bytes = length > 0 ? static_cast<size_t>(length) : 0;
  while (bytes >= sizeof(int16_t)) {
    // At most 256 samples a round: 600 go as 256, 256 and 88. A single odd byte at the end is
    // dropped.
    const size_t piece = std::min(bytes / sizeof(int16_t), std::size(samples));
    std::memcpy(samples, stream, piece * sizeof(int16_t));
    ring.write(samples, piece);
    stream += piece * sizeof(int16_t);
    bytes -= piece * sizeof(int16_t);
  }
}

void SdlCaptureSource::read(int16_t* out, size_t count) {
  // Comes before the samples are taken, so a lost device is looked after even when no window
  // passes events on.
  audio_->maintain();
  reader_.read(out, count);
}

}  // namespace platform
