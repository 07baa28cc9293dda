#include "platform/host/audio_devices/sample_ring.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

namespace platform {
namespace {

std::vector<int16_t> counting(int16_t first, size_t count) {
  std::vector<int16_t> samples(count);
  std::iota(samples.begin(), samples.end(), first);
  return samples;
}

TEST(SampleRing, DeliversInOrderAndRoundsItsCapacityUp) {
  SampleRing ring(1000);
  EXPECT_EQ(ring.capacity(), 1024u);
  const std::vector<int16_t> in = counting(1, 700);
  ring.write(in.data(), 300);
  ring.write(in.data() + 300, 400);
  EXPECT_EQ(ring.available(), 700u);
  EXPECT_EQ(ring.unread(), 700u);
  std::vector<int16_t> out(1000, -1);
  SampleRing::ReadResult result = ring.read(out.data(), 500);
  EXPECT_EQ(result.delivered, 500u);
  EXPECT_EQ(result.lost, 0u);
  EXPECT_TRUE(std::equal(in.begin(), in.begin() + 500, out.begin()));
  // Asked for more than there is: what is there.
  result = ring.read(out.data(), 1000);
  EXPECT_EQ(result.delivered, 200u);
  EXPECT_TRUE(std::equal(in.begin() + 500, in.end(), out.begin()));
  EXPECT_EQ(ring.available(), 0u);
  EXPECT_EQ(ring.read(out.data(), 10).delivered, 0u);
}

TEST(SampleRing, AnOverrunLosesTheOldestAndCountsThem) {
  SampleRing ring(16);
  const std::vector<int16_t> in = counting(0, 40);
  ring.write(in.data(), 10);
  ring.write(in.data() + 10, 30);  // 40 written, 16 kept
  EXPECT_EQ(ring.available(), 16u);
  std::vector<int16_t> out(40);
  const SampleRing::ReadResult result = ring.read(out.data(), 40);
  EXPECT_EQ(result.lost, 24u);
  ASSERT_EQ(result.delivered, 16u);
  EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 16), counting(24, 16));
}

TEST(SampleRing, OneWriteLongerThanTheRingKeepsItsEnd) {
  SampleRing ring(8);
  const std::vector<int16_t> in = counting(100, 20);
  ring.write(in.data(), in.size());
  std::vector<int16_t> out(8);
  const SampleRing::ReadResult result = ring.read(out.data(), 8);
  EXPECT_EQ(result.lost, 12u);
  EXPECT_EQ(out, counting(112, 8));
}

TEST(SampleRing, DiscardPassesOverTheOldest) {
  SampleRing ring(16);
  const std::vector<int16_t> in = counting(0, 10);
  ring.write(in.data(), 10);
  EXPECT_EQ(ring.discard(4), 4u);
  EXPECT_EQ(ring.discard(100), 6u);  // no further than what was written
  ring.write(in.data(), 3);
  int16_t out[3];
  EXPECT_EQ(ring.read(out, 3).delivered, 3u);
  EXPECT_EQ(out[2], 2);
}

// The producer on its own thread, writing an endless count in bursts of odd sizes, laps a slow consumer
// over and over. Whatever the consumer gets must be an unbroken run of the count, exactly as many samples
// missing between runs as it was told were lost: no torn, stale or repeated sample ever comes through.
TEST(SampleRing, UnderAProducerThatLapsTheConsumerNothingTornComesThrough) {
  SampleRing ring(64);
  constexpr uint64_t total = 8'000'000;
  std::atomic<bool> done{false};
  std::thread producer([&] {
    std::vector<int16_t> burst(97);
    uint64_t next = 0;
    while (next < total) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(1 + next % 97, total - next));
      for (size_t i = 0; i < n; ++i) burst[i] = static_cast<int16_t>(static_cast<uint16_t>(next + i));
      ring.write(burst.data(), n);
      next += n;
    }
    done.store(true);
  });
  uint64_t expected = 0;  // the count the next delivered sample must have
  uint64_t delivered = 0;
  uint64_t lost = 0;
  std::vector<int16_t> out(50);
  bool broken = false;
  auto take = [&](size_t count) {
    const SampleRing::ReadResult result = ring.read(out.data(), count);
    expected += result.lost;
    lost += result.lost;
    for (size_t i = 0; i < result.delivered; ++i) {
      if (static_cast<uint16_t>(out[i]) != static_cast<uint16_t>(expected)) {
        broken = true;
        return false;
      }
      ++expected;
      ++delivered;
    }
    return result.delivered + result.lost > 0;
  };
  while (!done.load() && !broken) take(1 + expected % 50);
  producer.join();
  while (!broken && take(out.size())) {
  }
  ASSERT_FALSE(broken) << "a torn, stale or repeated sample after " << delivered << " good ones";
  EXPECT_EQ(delivered + lost, total);
  // Both happened: the consumer kept up part of the time and was lapped part of the time.
  EXPECT_GT(delivered, 0u);
  EXPECT_GT(lost, 0u);
}

}  // namespace
}  // namespace platform
