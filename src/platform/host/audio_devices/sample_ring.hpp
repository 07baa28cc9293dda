#pragma once
// A ring of samples between one producer and one consumer on different threads, without locks: SDL's audio
// thread on one side, the machine's thread (the card's reads and writes at poll points) on the other.
//
// The producer never waits and never fails. When the consumer falls behind by more than the ring holds, the
// producer overwrites the oldest samples; the consumer notices at its next read, skips what it lost and
// counts it. A sample being overwritten while the consumer copies it is caught the same way: the producer
// announces how far it is about to write before it writes, and the consumer checks that after copying, so a
// sample it returns is always one the producer wrote at that place, never a torn mix.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

class SampleRing {
 public:
  // The capacity is rounded up to a power of two.
  explicit SampleRing(size_t minimumCapacity);
  SampleRing(const SampleRing&) = delete;
  SampleRing& operator=(const SampleRing&) = delete;

  size_t capacity() const { return mask_ + 1; }

  // Producer side.
  void write(const int16_t* samples, size_t count);

  // Consumer side.
  struct ReadResult {
    size_t delivered = 0;  // samples placed at the start of `out`, oldest first
    uint64_t lost = 0;     // samples overwritten before they could be read, skipped now
  };
  // Up to `count` of the oldest unread samples.
  ReadResult read(int16_t* out, size_t count);
  // Samples waiting, at most the capacity.
  size_t available() const;
  // Drops up to `count` of the oldest waiting samples; returns how many went (lost ones included).
  uint64_t discard(size_t count);

  // Producer side: samples written and not yet read (at most the capacity), to wait for a ring to drain.
  size_t unread() const;

 private:
  std::unique_ptr<std::atomic<int16_t>[]> slots_;
  size_t mask_;
  // Totals since the start: `claimed_` is where the producer's current write ends, `published_` where its
  // last complete write ended. Only the producer writes them; both grow without wrapping (2^64 samples).
  alignas(64) std::atomic<uint64_t> claimed_{0};
  alignas(64) std::atomic<uint64_t> published_{0};
  // Written only by the consumer; the producer reads it in unread().
  alignas(64) std::atomic<uint64_t> readIndex_{0};
};

}  // namespace platform
