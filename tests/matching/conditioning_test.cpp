#include "matching/conditioning.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <numeric>
#include <vector>

namespace matching {
namespace {

int countOnes(std::span<const uint16_t> words) {
  int ones = 0;
  for (const uint16_t w : words) {
    ones += std::popcount(w);
  }
  return ones;
}

struct SmoothingCase {
  std::vector<int16_t> input;
  SmoothingState entry;
  std::vector<int16_t> output;
  SmoothingState stored;
};

TEST(SmoothSamples, RunsTwoPassesFromTheEntryState) {
  const std::vector<SmoothingCase> cases = {
      {{0, 0, 4, 0, 0}, {0, 0}, {0, 0, 0, 0, 1}, {2, 1}},
      // Arithmetic halving rounds toward minus infinity; the stored state is the last two outputs of pass 1.
      {{-3, 5, -7, 100, -100}, {0, 0}, {-1, -2, -2, 4, 16}, {22, 23}},
      // A run that starts from the program's start state.
      {{32767, 32767, 32767}, {32767, 32767}, {32766, 32766, 32766}, {32766, 32766}},
  };
  for (const SmoothingCase& c : cases) {
    std::vector<int16_t> samples = c.input;
    SmoothingState state = c.entry;
    smoothSamples(samples, state);
    EXPECT_EQ(samples, c.output);
    EXPECT_EQ(state.older, c.stored.older);
    EXPECT_EQ(state.previous, c.stored.previous);
  }
}

struct RampCase {
  int16_t start;
  int16_t step;
  int onesPerRun;  // from the second run on
};

TEST(SmoothAndCode, RampsCutIntoConsecutiveRuns) {
  // Both passes restart from the carried state, whose values were filtered once: on the ramp rising by 1,
  // sample 1 of each run comes out equal to sample 0 and codes 0.
  const std::vector<RampCase> cases = {{100, 2, 256}, {101, 1, 256}, {100, 1, 255}};
  for (const RampCase& c : cases) {
    SmoothingState smoothing;
    SlopeState slope;
    for (int run = 0; run < 6; ++run) {
      std::vector<int16_t> samples(blockSamples);
      for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(c.start + c.step * static_cast<int>(run * blockSamples + i));
      }
      smoothSamples(samples, smoothing);
      BlockBits bits{};
      codeSlopeBits(samples, bits, slope);
      if (run > 0) {
        EXPECT_EQ(countOnes(bits), c.onesPerRun) << "ramp " << c.start << " step " << c.step << " run " << run;
      }
    }
  }
}

struct SlopeCase {
  uint16_t previous;
  int16_t sample;
  bool rises;
};

TEST(CodeSlopeBits, ComparesAsUnsignedNumbers) {
  const std::vector<SlopeCase> cases = {
      {0xFFFF, 1, false},  // -1 to 1: falling as unsigned numbers
      {1, -1, true},       // 1 to -1: rising
      {5, 5, false},       // equal neighbours never count
      {0xFFFB, -4, true},  // -5 to -4
      {0x7FFF, -32768, true}, {0x8000, 32767, false},
  };
  for (const SlopeCase& c : cases) {
    SlopeState slope{c.previous};
    const std::vector<int16_t> samples(16, c.sample);
    std::array<uint16_t, 1> word{};
    codeSlopeBits(samples, word, slope);
    EXPECT_EQ(word[0], c.rises ? 0x8000 : 0) << c.previous << " to " << c.sample;
    EXPECT_EQ(slope.lastSample, static_cast<uint16_t>(c.sample));
  }
}

TEST(CodeSlopeBits, FillsTheDestinationFromItsLastWordBackwards) {
  // Group 0 rises at its first sample (bit 15 of the last word), group 1 at its last sample (bit 0 of word 0).
  std::vector<int16_t> samples(32, 5);
  samples[31] = 6;
  SlopeState slope{0};
  std::array<uint16_t, 2> words{};
  codeSlopeBits(samples, words, slope);
  EXPECT_EQ(words[1], 0x8000);
  EXPECT_EQ(words[0], 0x0001);

  // In a block's record, bit p is the slope bit of sample 255 - p: the newest sample in bit 0.
  for (const std::size_t rising : {0u, 15u, 16u, 100u, 254u, 255u}) {
    std::vector<int16_t> block(blockSamples, 0);
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(rising), block.end(), int16_t{1});
    SlopeState fromZero{0};
    BlockBits bits{};
    codeSlopeBits(block, bits, fromZero);
    EXPECT_EQ(countOnes(bits), 1);
    EXPECT_TRUE(stringBit(bits, 255 - rising)) << "sample " << rising;
  }
}

class ConditionBlock : public testing::Test {
 protected:
  std::unique_ptr<ConditioningState> state = std::make_unique<ConditioningState>();
  BlockBits bits{};

  // Conditions one block of constant value except for its first two samples.
  void feed(int16_t value, int16_t first, int16_t second) {
    std::array<int16_t, blockSamples> block;
    block.fill(value);
    block[0] = first;
    block[1] = second;
    conditionBlock(block, *state, bits);
  }
  void feed(int16_t value) { feed(value, value, value); }

  // The corrected samples of the block stored last.
  std::span<const int16_t> lastStored() const {
    const auto& ring = state->captureRing;
    const std::size_t at = (ring.ringPosition + captureRingSamples - blockSamples) % captureRingSamples;
    return std::span<const int16_t>(ring.samples).subspan(at, blockSamples);
  }
};

TEST_F(ConditionBlock, RemovesTheRawMeanOnceASecond) {
  // The estimate starts from a mean of 500, but the raw samples feed the sum: after 24 blocks the mean is the
  // true offset of 1000, and a constant input then codes no rising sample at all.
  resetDcEstimate(state->dcEstimate, 500);
  for (int block = 0; block < 24; ++block) {
    EXPECT_EQ(state->dcEstimate.blocksToMean, 24 - block);
    feed(1000);
    ASSERT_TRUE(std::ranges::all_of(lastStored(), [](int16_t y) { return y == 500; })) << "block " << block;
  }
  EXPECT_EQ(state->dcEstimate.captureMean, 1000);
  EXPECT_EQ(state->dcEstimate.captureSum, 0);
  EXPECT_EQ(state->dcEstimate.blocksToMean, 24);
  feed(1000);
  EXPECT_EQ(countOnes(bits), 0);
  EXPECT_TRUE(std::ranges::all_of(lastStored(), [](int16_t y) { return y == 0; }));
}

TEST_F(ConditionBlock, MeanTruncatesTowardZero) {
  struct MeanCase {
    int16_t value;
    int16_t firstOfLastBlock;
    int16_t mean;
  };
  // 6144 samples of 10 sum to 61440; of -10 with one -11, to -61441.
  for (const MeanCase& c : {MeanCase{10, 10, 10}, MeanCase{-10, -11, -10}, MeanCase{0, -1, 0}}) {
    state = std::make_unique<ConditioningState>();
    for (int block = 0; block < 23; ++block) {
      feed(c.value);
    }
    feed(c.value, c.firstOfLastBlock, c.value);
    EXPECT_EQ(state->dcEstimate.captureMean, c.mean);
  }
}

TEST_F(ConditionBlock, RingPositionWrapsAfterThreeSeconds) {
  // Each block is tagged by its first sample; the second balances it, so the mean stays 0.
  const auto tag = [](int block) { return static_cast<int16_t>(block + 1); };
  for (int block = 0; block < 72; ++block) {
    EXPECT_EQ(state->captureRing.ringPosition, block * 256);
    feed(0, tag(block), static_cast<int16_t>(-tag(block)));
  }
  EXPECT_EQ(state->captureRing.ringPosition, 0);
  feed(0, tag(72), static_cast<int16_t>(-tag(72)));
  EXPECT_EQ(state->captureRing.ringPosition, 256);
  // Read from ringPosition to the end and then from 0, the ring holds the last 72 blocks oldest first.
  const auto& ring = state->captureRing;
  for (int i = 0; i < 72; ++i) {
    const std::size_t at = (ring.ringPosition + static_cast<std::size_t>(i) * blockSamples) % captureRingSamples;
    EXPECT_EQ(ring.samples[at], tag(i + 1)) << "block " << i;
  }
}

}  // namespace
}  // namespace matching
