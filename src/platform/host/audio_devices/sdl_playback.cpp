#include "platform/host/audio_devices/sdl_playback.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/host/audio_devices/sdl_audio.hpp"

namespace platform {

SdlPlaybackSink::SdlPlaybackSink(std::shared_ptr<SdlAudio> audio)
    : audio_(std::move(audio)),
      feeder_(ring_, firstCushion, largestCushion, longestDelay),
      device_(*audio_, false, std::string(), &SdlPlaybackSink::take, &feeder_, {}) {}

std::unique_ptr<SdlPlaybackSink> SdlPlaybackSink::open(std::shared_ptr<SdlAudio> audio, std::string& reason) {
  std::unique_ptr<SdlPlaybackSink> sink(new SdlPlaybackSink(std::move(audio)));
  // A device that is not there is looked for again; until then the output is not heard.
  sink->device_.start(reason);
  return sink;
}

SdlPlaybackSink::~SdlPlaybackSink() { device_.close(); }

void SDLCALL SdlPlaybackSink::take(void* userdata, Uint8* stream, int length) {
  auto& feeder = *static_cast<PlaybackFeeder*>(userdata);
  int16_t samples[256];
  size_t bytes = length > 0 ? static_cast<size_t>(length) : 0;
  while (bytes >= sizeof(int16_t)) {
    const size_t piece = std::min(bytes / sizeof(int16_t), std::size(samples));
    feeder.fill(samples, piece);
    std::memcpy(stream, samples, piece * sizeof(int16_t));
    stream += piece * sizeof(int16_t);
    bytes -= piece * sizeof(int16_t);
  }
  // An odd byte count never comes for 16-bit mono; were it to, the byte is silence.
  if (bytes > 0) *stream = 0;
}

void SdlPlaybackSink::write(const int16_t* samples, size_t count) {
  if (finished_) return;
  audio_->maintain();
  ring_.write(samples, count);
}

void SdlPlaybackSink::finish() {
  if (finished_) return;
  finished_ = true;
  if (device_.isOpen()) {
    using namespace std::chrono;
    // Whatever is in the ring, plus the device's own buffer, plays out in real time.
    feeder_.drain();
    const auto deadline = steady_clock::now() + milliseconds(500);
    while (ring_.unread() > 0 && steady_clock::now() < deadline) std::this_thread::sleep_for(milliseconds(10));
    std::this_thread::sleep_for(milliseconds(1000 * device_.grantedSamples() / cardSampleRate));
  }
  device_.close();
}

}  // namespace platform
