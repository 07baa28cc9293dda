#include "matching/pattern_preparation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

namespace matching {
namespace {

// Recordings made of levels held for at least five samples, so that the five-tap smoothing completes every
// step before the next. Worked through the two filter passes, a step of 64 from -32 to +32 gives the smoothed
// run -32, -28, -12, 12, 28, 32: four rises, since -12 to 12 falls as unsigned numbers; the step back gives
// 32, 28, 12, -12, -28, -32: one rise, at 12 to -12. So a square cycle codes 5 ones. The cycle -64, 0, 64 codes
// 4 (-4 to 0 falls), 5 and 1 on the way down: 10 ones. The bump -32, -30 codes 2 ones up and none down.
struct Cycles {
  int squares = 0;      // -32 for 5, +32 for 5 samples
  int longSquares = 0;  // of those, how many hold each level 6 samples instead
  int triangles = 0;    // -64, 0, 64 for 5 samples each
  int bumps = 0;        // -32, -30 for 5 samples each
  int finalHold = 0;    // samples of -32 at the end
};

std::vector<int16_t> recording(const Cycles& c, int16_t offset) {
  std::vector<int16_t> samples;
  const auto hold = [&](int level, int count) {
    samples.insert(samples.end(), static_cast<std::size_t>(count), static_cast<int16_t>(level + offset));
  };
  for (int i = 0; i < c.squares; ++i) {
    const int length = i < c.longSquares ? 6 : 5;
    hold(-32, length);
    hold(32, length);
  }
  for (int i = 0; i < c.triangles; ++i) {
    hold(-64, 5);
    hold(0, 5);
    hold(64, 5);
  }
  for (int i = 0; i < c.bumps; ++i) {
    hold(-32, 5);
    hold(-30, 5);
  }
  hold(-32, c.finalHold);
  return samples;
}

struct BalanceCase {
  const char* name;
  Cycles cycles;
  uint16_t lastSample;  // 0 makes the first sample (-32 = 0xFFE0) rise; 0xFFFF does not
  uint16_t balanceCount;
  bool accepted;
  uint16_t lastSixBits;  // record 0, bits 0..5: the last six samples
};

class PreparePattern : public testing::Test {
 protected:
  void SetUp() override { buildPopcountTable(correlation->popcountTable); }

  PreparationResult prepare(std::vector<int16_t>& samples, uint16_t lastSample, uint8_t channel) {
    EXPECT_EQ(samples.size(), patternSamples);
    conditioning->slope.lastSample = lastSample;
    return preparePatternSamples(std::span<int16_t, patternSamples>(samples.data(), patternSamples), *conditioning,
                                 *correlation, channel);
  }

  std::unique_ptr<ConditioningState> conditioning = std::make_unique<ConditioningState>();
  std::unique_ptr<CorrelationState> correlation = std::make_unique<CorrelationState>();
};

TEST_F(PreparePattern, AcceptsOnlyBalancedSlopeBits) {
  const std::vector<BalanceCase> cases = {
      // The step down into the final hold rises once, at its third sample: bit finalHold - 3. After a bump the
      // final hold is reached by a step within the negative numbers, which never rises. A step up rises for the
      // last time at the fifth sample of its hold: with a final hold of 5, the last 64 of a triangle is bit 5.
      {"8731", {.squares = 1746, .longSquares = 483, .finalHold = 6}, 0, 8731, false, 0x08},
      {"8732", {.squares = 1746, .longSquares = 478, .bumps = 1, .finalHold = 6}, 0xFFFF, 8732, true, 0},
      {"9699",
       {.squares = 1543, .longSquares = 3, .triangles = 198, .bumps = 2, .finalHold = 6},
       0xFFFF,
       9699,
       true,
       0},
      {"9700", {.squares = 1550, .longSquares = 1, .triangles = 195, .finalHold = 5}, 0xFFFF, 9700, false, 0x24},
  };
  for (const BalanceCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int16_t> samples = recording(c.cycles, 0);
    const uint8_t channel = 3;
    correlation->masks[channel].fill(0x5A5A);
    const PreparationResult result = prepare(samples, c.lastSample, channel);
    EXPECT_EQ(result.patternMean, 0);
    EXPECT_EQ(result.balanceCount, c.balanceCount);
    EXPECT_EQ(result.accepted, c.accepted);
    // The history is the work area; the mask takes its bits only when the pattern is accepted.
    const BitHistory& work = correlation->input.bitHistory;
    if (c.accepted) {
      EXPECT_EQ(correlation->masks[channel], work);
    } else {
      EXPECT_TRUE(std::ranges::all_of(correlation->masks[channel], [](uint16_t w) { return w == 0x5A5A; }));
    }
    // Record 71 holds the first samples, its top bit the very first one; record 0 the last samples.
    EXPECT_EQ(stringBit(work, 18431), c.lastSample == 0);
    EXPECT_EQ(work[0] & 0x3F, c.lastSixBits);
  }
}

TEST_F(PreparePattern, SilenceIsRefused) {
  std::vector<int16_t> samples(patternSamples, 1000);
  const PreparationResult result = prepare(samples, 0, 0);
  EXPECT_EQ(result.patternMean, 1000);
  EXPECT_EQ(result.balanceCount, 0);
  EXPECT_FALSE(result.accepted);
  EXPECT_TRUE(std::ranges::all_of(samples, [](int16_t s) { return s == 0; }));
}

TEST_F(PreparePattern, RemovesTheMeanFirst) {
  const Cycles cycles{.squares = 1543, .longSquares = 3, .triangles = 198, .bumps = 2, .finalHold = 6};
  std::vector<int16_t> centred = recording(cycles, 0);
  ASSERT_TRUE(prepare(centred, 0xFFFF, 0).accepted);
  const PatternMask centredMask = correlation->masks[0];

  // Moved down by 20: the mean is -20, 20 is added back to every sample and the bits are the same.
  std::vector<int16_t> moved = recording(cycles, -20);
  const PreparationResult result = prepare(moved, 0xFFFF, 1);
  EXPECT_EQ(result.patternMean, -20);
  EXPECT_EQ(result.balanceCount, 9699);
  EXPECT_EQ(correlation->masks[1], centredMask);
  // The samples are left corrected and smoothed: the same as those of the centred recording.
  EXPECT_EQ(moved, centred);
}

TEST_F(PreparePattern, TheSecondPreparationDiffersOnlyInTheFirstBit) {
  // Prepared twice in a row, the first bit of the second compares with the last sample of the first (-32).
  const Cycles cycles{.squares = 1746, .longSquares = 478, .bumps = 1, .finalHold = 6};
  std::vector<int16_t> first = recording(cycles, 0);
  std::vector<int16_t> second = first;
  const PreparationResult a = prepare(first, 0, 0);
  const PreparationResult b = preparePatternSamples(std::span<int16_t, patternSamples>(second.data(), patternSamples),
                                                    *conditioning, *correlation, 1);
  ASSERT_TRUE(a.accepted);
  ASSERT_TRUE(b.accepted);
  EXPECT_EQ(a.balanceCount, 8733);
  EXPECT_EQ(b.balanceCount, 8732);
  PatternMask difference;
  for (std::size_t i = 0; i < difference.size(); ++i) {
    difference[i] = static_cast<uint16_t>(correlation->masks[0][i] ^ correlation->masks[1][i]);
  }
  PatternMask onlyTheFirstBit{};
  onlyTheFirstBit.back() = 0x8000;
  EXPECT_EQ(difference, onlyTheFirstBit);
}

}  // namespace
}  // namespace matching
