#include "platform/host/audio_devices/stream_pacing.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace platform {
namespace {

// A device that delivers (or takes) the samples of a count 1, 2, 3, ... in bursts.
struct CountingDevice {
  SampleRing& ring;
  int16_t next = 1;
  void deliver(size_t count) {
    std::vector<int16_t> burst(count);
    for (int16_t& s : burst) s = next++;
    ring.write(burst.data(), burst.size());
  }
};

std::vector<int16_t> readSome(CaptureReader& reader, size_t count) {
  std::vector<int16_t> out(count, -1);
  reader.read(out.data(), count);
  return out;
}

bool allSilent(const std::vector<int16_t>& samples) {
  return std::all_of(samples.begin(), samples.end(), [](int16_t s) { return s == 0; });
}

struct CaptureFixture : ::testing::Test {
  SampleRing ring{1024};
  CountingDevice device{ring};
  CaptureReader reader{ring, 64, 150};
};

TEST_F(CaptureFixture, StartsWithSilenceUntilAReadAndACushionAreThereAndPassesOverWhatCameBefore) {
  EXPECT_TRUE(allSilent(readSome(reader, 20)));
  device.deliver(70);
  EXPECT_TRUE(allSilent(readSome(reader, 20)));  // 70 of 20 + 64
  device.deliver(30);  // 100: the first 16 are older than this read and the cushion after it
  const std::vector<int16_t> got = readSome(reader, 20);
  std::vector<int16_t> expected(20);
  std::iota(expected.begin(), expected.end(), int16_t{17});
  EXPECT_EQ(got, expected);
  EXPECT_EQ(ring.available(), 64u);
  // Waiting for the device at the start is no loss.
  EXPECT_EQ(reader.dropped(), 0u);
}

TEST_F(CaptureFixture, AnUnderrunIsSilenceCountedAndWaitsForABiggerCushion) {
  device.deliver(124);
  readSome(reader, 60);
  readSome(reader, 60);
  const std::vector<int16_t> got = readSome(reader, 10);  // 4 there, 6 missing
  EXPECT_EQ(got, (std::vector<int16_t>{121, 122, 123, 124, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(reader.dropped(), 6u);
  // Priming again: the cushion is half as big again (96), and the silence meanwhile counts.
  device.deliver(90);
  EXPECT_TRUE(allSilent(readSome(reader, 5)));
  EXPECT_EQ(reader.dropped(), 11u);
  device.deliver(8);  // 98: two to read and the cushion
  EXPECT_EQ(readSome(reader, 2), (std::vector<int16_t>{125, 126}));
  EXPECT_EQ(reader.dropped(), 11u);
}

// The host's own sizes: a device that delivers 128 samples every 20.8 ms, a card that takes a DMA half of
// 256 at each of its interrupts. One burst a few milliseconds late (a busy machine, a window drawing) must
// still find the card's next read served.
TEST(CaptureReaderPacing, ACardThatTakesAHalfAtATimeRidesOutABurstThatComesLate) {
  SampleRing ring{16384};
  CountingDevice device{ring};
  CaptureReader reader{ring, 256, 1536};
  // The device's bursts and the card's reads in the order they happen: two bursts for each read, then
  // once the second burst of a pair after the read it belongs before.
  for (int half = 0; half < 50; ++half) {
    device.deliver(128);
    const bool late = half == 40;
    if (!late) device.deliver(128);
    readSome(reader, 256);
    if (late) device.deliver(128);
  }
  EXPECT_EQ(reader.dropped(), 0u);
  EXPECT_EQ(reader.cushion(), 256u);
}

// Bursts that come in another phase against the reads leave a little more in the ring for good: that is no
// latency worth losing samples for, window after window.
TEST(CaptureReaderPacing, ASurplusOfLessThanHalfACushionStays) {
  SampleRing ring{16384};
  CountingDevice device{ring};
  CaptureReader reader{ring, 256, 1536};
  device.deliver(512);
  readSome(reader, 256);
  device.deliver(100);
  for (uint64_t read = 0; read < 3 * CaptureReader::surplusWindow; read += 256) {
    device.deliver(128);
    device.deliver(128);
    readSome(reader, 256);
  }
  EXPECT_EQ(reader.dropped(), 0u);
  EXPECT_EQ(ring.available(), 356u);
}

TEST_F(CaptureFixture, AnOverrunSkipsTheOldestAndCountsThem) {
  device.deliver(96);
  readSome(reader, 32);
  device.deliver(1500);  // 64 + 1500 waiting, 1024 kept
  const std::vector<int16_t> got = readSome(reader, 3);
  EXPECT_EQ(got, (std::vector<int16_t>{1596 - 1024 + 1, 1596 - 1024 + 2, 1596 - 1024 + 3}));
  EXPECT_EQ(reader.dropped(), 1564u - 1024u);
}

TEST_F(CaptureFixture, ASurplusThatStaysAWholeWindowIsPassedOver) {
  device.deliver(96);
  readSome(reader, 32);
  // A burst of 200 more than the card takes, once (a stall the device made up for): the latency would stay
  // that much higher for the rest of the run.
  device.deliver(200);
  for (uint64_t read = 0; read < 2 * CaptureReader::surplusWindow; read += 32) {
    device.deliver(32);
    readSome(reader, 32);
  }
  // The first window never had fewer than 264 after a read: cut to the cushion; the second stays there.
  EXPECT_EQ(ring.available(), 64u);
  EXPECT_EQ(reader.dropped(), 200u);
  // And the stream goes on without a gap.
  const int16_t next = device.next;
  device.deliver(40);
  EXPECT_EQ(readSome(reader, 65).back(), next);
}

TEST_F(CaptureFixture, ALostDeviceIsUncountedSilenceAndItsReturnPrimesAfresh) {
  device.deliver(74);
  readSome(reader, 10);
  reader.suspend();
  device.deliver(10);  // its last samples before it went
  EXPECT_TRUE(allSilent(readSome(reader, 500)));
  EXPECT_EQ(reader.dropped(), 0u);
  reader.resume();
  EXPECT_TRUE(allSilent(readSome(reader, 5)));
  const int16_t first = device.next;
  device.deliver(65);
  EXPECT_EQ(readSome(reader, 1).front(), first);  // nothing from before the loss
  EXPECT_EQ(reader.dropped(), 0u);
}

struct PlaybackFixture : ::testing::Test {
  SampleRing ring{4096};
  PlaybackFeeder feeder{ring, 100, 150, 1000};
  int16_t next = 1;
  void cardWrites(size_t count) {
    std::vector<int16_t> samples(count);
    for (int16_t& s : samples) s = next++;
    ring.write(samples.data(), samples.size());
  }
  std::vector<int16_t> deviceTakes(size_t count) {
    std::vector<int16_t> out(count, -1);
    feeder.fill(out.data(), count);
    return out;
  }
};

TEST_F(PlaybackFixture, PlaysAfterACushionAndWaitsAgainAfterRunningDry) {
  cardWrites(99);
  EXPECT_TRUE(allSilent(deviceTakes(50)));
  cardWrites(1);
  EXPECT_EQ(deviceTakes(3), (std::vector<int16_t>{1, 2, 3}));
  deviceTakes(97);
  EXPECT_TRUE(allSilent(deviceTakes(8)));
  EXPECT_EQ(feeder.silentSamples(), 58u);
  EXPECT_EQ(feeder.cushion(), 150u);
  cardWrites(149);
  EXPECT_TRUE(allSilent(deviceTakes(8)));
  cardWrites(1);
  EXPECT_EQ(deviceTakes(1).front(), 101);
}

TEST_F(PlaybackFixture, ABacklogIsCutToTheCushionSoTheOutputStaysCurrent) {
  cardWrites(2500);
  const std::vector<int16_t> got = deviceTakes(4);
  EXPECT_EQ(got.front(), 2500 - 100 + 1);
  EXPECT_EQ(feeder.skippedSamples(), 2400u);
}

TEST_F(PlaybackFixture, DrainingPlaysTheRestWithoutACushion) {
  cardWrites(30);
  feeder.drain();
  EXPECT_EQ(deviceTakes(32), [] {
    std::vector<int16_t> v(32, 0);
    std::iota(v.begin(), v.begin() + 30, int16_t{1});
    return v;
  }());
  EXPECT_EQ(ring.unread(), 0u);
}

}  // namespace
}  // namespace platform
