#pragma once
// The card's inputs when they come from the host rather than a capture device: silence, or a sound file that
// is already playing when the machine is switched on (sample k at machine time k / 6144 s), followed by
// silence or, looped, by itself again.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/machine/audio_stream.hpp"

namespace platform {

class SilenceSource final : public AudioSource {
 public:
  void read(int16_t* out, size_t count) override;
};

class SampleSource final : public AudioSource {
 public:
  // `samples` at 6144 Hz, as decodeSoundFile gives them.
  SampleSource(std::vector<int16_t> samples, bool loop);
  void read(int16_t* out, size_t count) override;

 private:
  std::vector<int16_t> samples_;
  bool loop_;
  size_t position_ = 0;
};

}  // namespace platform
