#include "platform/host/audio_devices/sample_ring.hpp"

#include <algorithm>
#include <bit>

namespace platform {

static_assert(std::atomic<int16_t>::is_always_lock_free);
static_assert(std::atomic<uint64_t>::is_always_lock_free);

SampleRing::SampleRing(size_t minimumCapacity)
    : slots_(std::make_unique<std::atomic<int16_t>[]>(std::bit_ceil(std::max<size_t>(minimumCapacity, 2)))),
      mask_(std::bit_ceil(std::max<size_t>(minimumCapacity, 2)) - 1) {}

void SampleRing::write(const int16_t* samples, size_t count) {
  const uint64_t start = published_.load(std::memory_order_relaxed);
  const uint64_t end = start + count;
  // Only the last `capacity` samples of a long write can survive it; the rest are passed over (and the
  // consumer counts them as lost).
  const size_t skipped = count > capacity() ? count - capacity() : 0;
  claimed_.store(end, std::memory_order_relaxed);
  // Orders the claim before the stores into the slots: a consumer that sees any of them sees the claim.
  std::atomic_thread_fence(std::memory_order_release);
  for (size_t i = skipped; i < count; ++i) {
    slots_[(start + i) & mask_].store(samples[i], std::memory_order_relaxed);
  }
  published_.store(end, std::memory_order_release);
}

SampleRing::ReadResult SampleRing::read(int16_t* out, size_t count) {
  ReadResult result;
  uint64_t next = readIndex_.load(std::memory_order_relaxed);
  const uint64_t end = published_.load(std::memory_order_acquire);
  if (end - next > capacity()) {
    result.lost = end - capacity() - next;
    next = end - capacity();
  }
  const size_t n = static_cast<size_t>(std::min<uint64_t>(count, end - next));
  for (size_t i = 0; i < n; ++i) out[i] = slots_[(next + i) & mask_].load(std::memory_order_relaxed);
  // Pairs with the producer's fence: if a copied slot was already overwritten, the claim covering it is seen.
  std::atomic_thread_fence(std::memory_order_acquire);
  const uint64_t claimed = claimed_.load(std::memory_order_relaxed);
  size_t torn = 0;
  if (claimed > capacity() && claimed - capacity() > next) {
    torn = static_cast<size_t>(std::min<uint64_t>(n, claimed - capacity() - next));
  }
  if (torn > 0) std::copy(out + torn, out + n, out);
  result.delivered = n - torn;
  result.lost += torn;
  readIndex_.store(next + n, std::memory_order_release);
  return result;
}

size_t SampleRing::available() const {
  const uint64_t end = published_.load(std::memory_order_acquire);
  return static_cast<size_t>(std::min<uint64_t>(end - readIndex_.load(std::memory_order_relaxed), capacity()));
}

uint64_t SampleRing::discard(size_t count) {
  const uint64_t end = published_.load(std::memory_order_acquire);
  const uint64_t before = readIndex_.load(std::memory_order_relaxed);
  uint64_t next = before;
  if (end - next > capacity()) next = end - capacity();
  next += std::min<uint64_t>(count, end - next);
  readIndex_.store(next, std::memory_order_release);
  return next - before;
}

size_t SampleRing::unread() const {
  const uint64_t end = published_.load(std::memory_order_relaxed);
  const uint64_t next = readIndex_.load(std::memory_order_acquire);
  return static_cast<size_t>(std::min<uint64_t>(end - std::min(end, next), capacity()));
}

}  // namespace platform
