// Comparison mode's input end to end: a sound file on Line-In, the card's auto-init capture over DMA, and
// the block handler conditioning each half inside the interrupt.

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "card_rig.hpp"
#include "matching/bit_strings.hpp"
#include "matching/conditioning.hpp"
#include "platform/host/audio_sources.hpp"
#include "platform/host/sound_file.hpp"
#include "soundcard/streaming.hpp"

namespace soundcard_test {
namespace {

constexpr uint32_t blocks = 100;  // more than the ring's 72, and four mean updates

// Two tones and a slow ramp on a DC offset: the mean changes from second to second.
std::vector<int16_t> testSignal(size_t count) {
  std::vector<int16_t> samples(count);
  for (size_t k = 0; k < count; ++k) {
    const double t = static_cast<double>(k) / platform::cardSampleRate;
    const double value = 2500.0 + 400.0 * t + 9000.0 * std::sin(2 * M_PI * 440.0 * t) +
                         3000.0 * std::sin(2 * M_PI * 1234.5 * t + 0.3);
    samples[k] = static_cast<int16_t>(std::lround(value));
  }
  return samples;
}

struct FileCase {
  uint8_t dmaSetup;
};

TEST(ComparisonCapture, TheRingHoldsTheLastThreeSecondsOfTheFileAndBlockBitsTheNewestBlock) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("soundcard_capture_" + std::to_string(getpid()) + ".wav");
  const std::vector<int16_t> written = testSignal(8 * platform::cardSampleRate);
  ASSERT_EQ(platform::writeSoundFile(file.string(), platform::SoundFileType::wavPcm16, platform::cardSampleRate, 1,
                                     written),
            "");
  const platform::DecodedSound decoded = platform::decodeSoundFile(file.string());
  std::filesystem::remove(file);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  ASSERT_EQ(decoded.samples, written);

  for (const FileCase& c : {FileCase{0x22}, FileCase{0x02}}) {
    SCOPED_TRACE(testing::Message() << "DMA setup 0x" << std::hex << int{c.dmaSetup});
    platform::SampleSource line(decoded.samples, false);
    CardRig rig({.dmaSetup = c.dmaSetup}, &line);
    matching::ConditioningState conditioning;
    matching::BlockBits blockBits{};
    rig.watchDspWrites();
    soundcard::startComparisonCapture(rig.machine, rig.state, conditioning, blockBits);
    const uint64_t first = rig.firstTransferSample();

    // The same conditioning over the file's samples, outside the machine.
    matching::ConditioningState expected;
    matching::BlockBits expectedBits{};
    for (uint32_t b = 0; b < blocks; ++b) {
      rig.runUntil(rig.state.blockReady);
      rig.state.blockReady = 0;
      ASSERT_EQ(rig.state.halfCounter, static_cast<uint8_t>(b + 1)) << "one block per interrupt";
      std::array<int16_t, matching::blockSamples> block{};
      for (uint32_t i = 0; i < block.size(); ++i) block[i] = decoded.samples[first + 256 * b + i];
      matching::conditionBlock(block, expected, expectedBits);
      ASSERT_EQ(blockBits, expectedBits) << "block " << b;
      // Conditioned in place: the half the interrupt announced now holds the smoothed block.
      const platform::RealModeAddress half{rig.state.buffers.blockDmaBuffer.segment,
                                           static_cast<uint16_t>((b % 2) * 512)};
      ASSERT_EQ(rig.sampleAt(half, 17), block[17]) << "block " << b;
    }
    EXPECT_EQ(conditioning.captureRing.ringPosition, (blocks * 256) % matching::captureRingSamples);
    EXPECT_EQ(conditioning.captureRing.samples, expected.captureRing.samples);
    EXPECT_EQ(conditioning.dcEstimate.captureMean, expected.dcEstimate.captureMean);
    EXPECT_NE(conditioning.dcEstimate.captureMean, 0);
    // Read from ringPosition on, the ring is the file's last 18432 samples up to the end of block 99, each
    // less the mean of the whole second before its own (blocks 24k..24k+23 give the mean of blocks 24k+24 on).
    const auto meanOfSecond = [&](uint64_t second) {
      int32_t sum = 0;
      for (uint32_t i = 0; i < platform::cardSampleRate; ++i) sum += decoded.samples[first + second * 6144 + i];
      return static_cast<int16_t>(sum / 6144);
    };
    const uint16_t p = conditioning.captureRing.ringPosition;
    const uint64_t oldestBlock = blocks - 72;  // block 28, in the second second
    for (const auto& [ringIndex, blockIndex, offset] :
         {std::array<uint64_t, 3>{p, oldestBlock, 0}, std::array<uint64_t, 3>{(p + 18431u) % 18432u, blocks - 1, 255}}) {
      const int16_t raw = decoded.samples[first + blockIndex * 256 + offset];
      const int16_t mean = meanOfSecond(blockIndex / 24 - 1);
      EXPECT_EQ(conditioning.captureRing.samples[ringIndex],
                static_cast<int16_t>(static_cast<uint16_t>(raw) - static_cast<uint16_t>(mean)))
          << "block " << blockIndex;
    }
    EXPECT_EQ(rig.pc.card().droppedSamples(), 0u);
  }
}

}  // namespace
}  // namespace soundcard_test
