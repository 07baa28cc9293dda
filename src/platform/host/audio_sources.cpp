#include "platform/host/audio_sources.hpp"

#include <algorithm>
#include <utility>

namespace platform {

void SilenceSource::read(int16_t* out, size_t count) { std::fill_n(out, count, int16_t{0}); }

SampleSource::SampleSource(std::vector<int16_t> samples, bool loop) : samples_(std::move(samples)), loop_(loop) {}

void SampleSource::read(int16_t* out, size_t count) {
  while (count > 0) {
    if (position_ == samples_.size()) {
      // An empty file has nothing to repeat: it is silence, looped or not.
      if (!loop_ || samples_.empty()) {
        std::fill_n(out, count, int16_t{0});
        return;
      }
      position_ = 0;
    }
    const size_t piece = std::min(count, samples_.size() - position_);
    std::copy_n(samples_.data() + position_, piece, out);
    position_ += piece;
    out += piece;
    count -= piece;
  }
}

}  // namespace platform
