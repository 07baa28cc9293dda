#include "platform/host/audio_devices/sdl_capture.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/host/audio_devices/sdl_audio.hpp"

namespace platform {

SdlCaptureStream::SdlCaptureStream(SdlAudio& audio, const std::string& name)
    : device_(audio, true, name, &SdlCaptureStream::deliver, this, [this](bool open) {
        const std::lock_guard<std::mutex> hold(listenersLock_);
        for (const Listener& listener : listeners_) {
          if (open) {
            listener.reader->resume();
          } else {
            listener.reader->suspend();
          }
        }
      }) {}

void SdlCaptureStream::join(Listener listener) {
  const std::lock_guard<std::mutex> hold(listenersLock_);
  listeners_.push_back(listener);
}

void SdlCaptureStream::leave(const SampleRing* ring) {
  const std::lock_guard<std::mutex> hold(listenersLock_);
  std::erase_if(listeners_, [ring](const Listener& listener) { return listener.ring == ring; });
}

void SDLCALL SdlCaptureStream::deliver(void* userdata, Uint8* stream, int length) {
  auto& self = *static_cast<SdlCaptureStream*>(userdata);
  // Held only for the copies into the rings, and taken on the other side only when an input joins or leaves.
  const std::lock_guard<std::mutex> hold(self.listenersLock_);
  // Copied out in pieces rather than read in place, so nothing depends on the alignment of SDL's buffer.
  int16_t samples[256];
  size_t bytes = length > 0 ? static_cast<size_t>(length) : 0;
  while (bytes >= sizeof(int16_t)) {
    const size_t piece = std::min(bytes / sizeof(int16_t), std::size(samples));
    std::memcpy(samples, stream, piece * sizeof(int16_t));
    for (const Listener& listener : self.listeners_) listener.ring->write(samples, piece);
    stream += piece * sizeof(int16_t);
    bytes -= piece * sizeof(int16_t);
  }
}

SdlCaptureSource::SdlCaptureSource(std::shared_ptr<SdlAudio> audio, std::shared_ptr<SdlCaptureStream> stream)
    : audio_(std::move(audio)),
      reader_(ring_, 2 * SdlAudioDevice::bufferSamples, largestCushion),
      stream_(std::move(stream)) {
  stream_->join({&ring_, &reader_});
}

SdlCaptureSource::~SdlCaptureSource() {
  stream_->leave(&ring_);
  // The last input to go closes the device before the audio system can.
  stream_.reset();
}

void SdlCaptureSource::read(int16_t* out, size_t count) {
  audio_->maintain();
  reader_.read(out, count);
}

}  // namespace platform
