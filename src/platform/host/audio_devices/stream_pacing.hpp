#pragma once
// How samples cross between an audio device, which delivers and takes them in bursts of its own buffer size
// on its own clock, and the card, which reads and writes them as machine time passes. A cushion of a few
// device buffers stands between the two, so a burst that comes a little late does not leave a gap; the
// cushion is kept small, so the latency stays that of a few buffers.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/host/audio_devices/sample_ring.hpp"

namespace platform {

// The capture side, on the machine's thread: the card's reads take the device's samples from the ring.
//
// At the start the reads give silence until the device has delivered a read's worth and a cushion besides,
// and the samples it had delivered before that are passed over (they belong to no machine time). A read that finds too few samples
// gives silence for the rest and waits for a cushion again (an underrun). Samples the ring had to overwrite
// (an overrun: the program did not poll for longer than the ring holds) are skipped. So that the latency
// does not grow when the device's clock runs a little faster than the host's, or after a stall that the
// device made up with a burst, a surplus over the cushion that stayed in the ring for a whole window is passed
// over once it is more than half a cushion. Underruns, overruns and surplus are counted as dropped.
class CaptureReader {
 public:
  // How many samples of reading form one window for the surplus.
  static constexpr uint64_t surplusWindow = 2 * 6144;

  // The cushion starts at `cushion` and grows by half after every underrun, up to `largestCushion`.
  CaptureReader(SampleRing& ring, size_t cushion, size_t largestCushion)
      : ring_(ring), cushion_(cushion), largestCushion_(largestCushion) {}

  // Always fills out[0..count).
  void read(int16_t* out, size_t count);
  // The device is gone: silence, not counted, until `resume`.
  void suspend();
  // The device is (again) open: prime as at the start.
  void resume();

  uint64_t dropped() const { return dropped_; }
  size_t cushion() const { return cushion_; }

 private:
  enum class State : uint8_t { starting, priming, streaming, suspended };
  bool primed(size_t count);

  SampleRing& ring_;
  size_t cushion_;
  size_t largestCushion_;
  State state_ = State::starting;
  uint64_t dropped_ = 0;
  size_t lowWater_ = SIZE_MAX;
  uint64_t windowRead_ = 0;
};

// The playback side, in the device's callback: the device takes the card's samples from the ring.
//
// The device plays silence until a cushion is there, and again after it found the ring empty; each time it
// did, the cushion grows by half, up to `largestCushion`. When the card has written much more than the
// cushion at once (the backlog of a program that was busy), the oldest samples are passed over so that what
// is heard is never more than `longestDelay` behind.
class PlaybackFeeder {
 public:
  PlaybackFeeder(SampleRing& ring, size_t cushion, size_t largestCushion, size_t longestDelay)
      : ring_(ring), cushion_(cushion), largestCushion_(largestCushion), longestDelay_(longestDelay) {}

  // Always fills out[0..count).
  void fill(int16_t* out, size_t count);
  // From the card's side at the end of the run: play what is there without waiting for a cushion.
  void drain() { draining_.store(true, std::memory_order_relaxed); }

  // Read only on the callback's thread (or after the device is closed).
  uint64_t silentSamples() const { return silent_; }
  uint64_t skippedSamples() const { return skipped_; }
  size_t cushion() const { return cushion_; }

 private:
  SampleRing& ring_;
  size_t cushion_;
  size_t largestCushion_;
  size_t longestDelay_;
  bool playing_ = false;
  std::atomic<bool> draining_{false};
  uint64_t silent_ = 0;
  uint64_t skipped_ = 0;
};

}  // namespace platform
