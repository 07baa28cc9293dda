#include "platform/host/audio_devices/stream_pacing.hpp"

#include <algorithm>

namespace platform {

bool CaptureReader::primed(size_t count) {
  // The cushion is what must remain once this read has taken its samples: a device burst that comes a
  // little late then finds the next read still served. (A cushion counted before the read would leave
  // nothing after a read as long as itself, which a card that takes a DMA half at a time, or a window that
  // was drawing, makes at once.)
  const size_t waiting = ring_.available();
  if (waiting < cushion_ + count) return false;
  if (state_ == State::starting) {
    // What came before was captured before the card began to read: it is no loss.
    ring_.discard(waiting - cushion_ - count);
  }
  state_ = State::streaming;
  lowWater_ = SIZE_MAX;
  windowRead_ = 0;
  return true;
}

void CaptureReader::read(int16_t* out, size_t count) {
  if ((state_ == State::starting || state_ == State::priming) && !primed(count)) {
    if (state_ == State::priming) dropped_ += count;
    std::fill(out, out + count, int16_t{0});
    return;
  }
  if (state_ == State::suspended) {
    std::fill(out, out + count, int16_t{0});
    return;
  }
  const SampleRing::ReadResult result = ring_.read(out, count);
  dropped_ += result.lost;
  const size_t done = result.delivered;
  if (done < count) {
    std::fill(out + done, out + count, int16_t{0});
    dropped_ += count - done;
    state_ = State::priming;
    cushion_ = std::min(largestCushion_, cushion_ + cushion_ / 2);
    return;
  }
  lowWater_ = std::min(lowWater_, ring_.available());
  windowRead_ += count;
  if (windowRead_ >= surplusWindow) {
    // Down to the cushion at the lowest fill of the window, so the jitter seen stays covered; a surplus of less
    // than half a cushion is only the phase of the device's bursts against the reads, and cutting it would
    // lose samples every few seconds for no latency worth having.
    if (lowWater_ > cushion_ + cushion_ / 2) dropped_ += ring_.discard(lowWater_ - cushion_);
    lowWater_ = SIZE_MAX;
    windowRead_ = 0;
  }
}

void CaptureReader::suspend() { state_ = State::suspended; }

void CaptureReader::resume() {
  // Whatever the ring still holds from before is stale by now.
  ring_.discard(ring_.available());
  state_ = State::starting;
}

void PlaybackFeeder::fill(int16_t* out, size_t count) {
  size_t waiting = ring_.available();
  if (!playing_) {
    if (waiting < cushion_ && !draining_.load(std::memory_order_relaxed)) {
      std::fill(out, out + count, int16_t{0});
      silent_ += count;
      return;
    }
    playing_ = true;
  }
  if (waiting > longestDelay_) {
    skipped_ += ring_.discard(waiting - cushion_);
    waiting = cushion_;
  }
  const SampleRing::ReadResult result = ring_.read(out, count);
  skipped_ += result.lost;
  if (result.delivered < count) {
    std::fill(out + result.delivered, out + count, int16_t{0});
    silent_ += count - result.delivered;
    if (!draining_.load(std::memory_order_relaxed)) {
      playing_ = false;
      cushion_ = std::min(largestCushion_, cushion_ + cushion_ / 2);
    }
  }
}

}  // namespace platform
