#pragma once
// The seam between the sound card model and the host's audio: the card pulls its three inputs and pushes its
// output as 16-bit mono samples at the card's fixed rate, one sample per 1/6144 s of machine time.

#include <cstddef>
#include <cstdint>

namespace platform {

constexpr uint32_t cardSampleRate = 6144;

// One of the card's inputs (line, CD, microphone). Sample k of a source belongs to machine time k / 6144 s: the
// card reads every source continuously from machine time 0, whether it records or not.
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  // Fills out[0..count) with the next samples; where the source has nothing (ended, device gap) it gives 0.
  virtual void read(int16_t* out, size_t count) = 0;
  // Samples the source could not deliver in time (device overruns and underruns), for the end-of-run report.
  virtual uint64_t droppedSamples() const { return 0; }
};

// Where the card's output goes: sample k belongs to machine time k / 6144 s, silence included.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  virtual void write(const int16_t* samples, size_t count) = 0;
  // Called once at the end of the run (a file sink completes its header here).
  virtual void finish() {}
};

}  // namespace platform
