// The two ways of computing the block figures, and the parallel driver around them: the FFT must give exactly
// the popcount kernel's integers, and the level table must not depend on the method or the number of threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "matching/match_level.hpp"
#include "scan/conditioned_input.hpp"
#include "scan/fft_figures.hpp"
#include "scan/level_engine.hpp"
#include "scan/popcount_figures.hpp"
#include "scan_fixtures.hpp"

namespace scan {
namespace {

using testing::noise;

// Masks of random words (with runs of all-zero and all-one records, which give the extreme counts) and the
// masks of two noise bursts as the preparation makes them.
std::vector<matching::PatternMask> someMasks(std::size_t count) {
  std::vector<matching::PatternMask> masks(count);
  for (std::size_t p = 0; p < count; ++p) {
    const auto words = noise(matching::historyWords, static_cast<uint32_t>(100 + p), 32767);
    for (std::size_t w = 0; w < matching::historyWords; ++w) masks[p][w] = static_cast<uint16_t>(words[w]);
  }
  if (count > 1) std::fill_n(masks[1].begin(), 16 * 10, uint16_t{0xFFFF});
  if (count > 2) std::fill_n(masks[2].begin() + 16 * 40, 16 * 20, uint16_t{0});
  return masks;
}

std::vector<const matching::PatternMask*> pointers(const std::vector<matching::PatternMask>& masks) {
  std::vector<const matching::PatternMask*> result;
  for (const auto& m : masks) result.push_back(&m);
  return result;
}

bool sameFigures(const matching::MatchChannel& a, const matching::MatchChannel& b) {
  return a.sumOfCounts == b.sumOfCounts && a.minCount == b.minCount && a.maxCount == b.maxCount;
}

class CorrelationMethods : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // 620 blocks: several transforms' worth, and a start in which the history still holds pseudo-random words.
    auto samples = noise(620 * 256, 7, 9000);
    // Quiet stretches (equal neighbours code as 0) and a loud one give counts far from the average.
    std::fill(samples.begin() + 256 * 100, samples.begin() + 256 * 130, int16_t{0});
    input = std::make_unique<ConditionedInput>(conditionInput(std::move(samples)));
    masks = someMasks(14);
    // Mask 3 is the input itself, 77 bits into block 400's string: one alignment of that block matches fully.
    const std::span<const uint16_t> string(input->bits);
    const std::size_t base = (input->blocks - 1 - 400) * std::size_t{256} + 77;
    masks[3].fill(0);
    for (std::size_t q = 0; q < 256 * matching::historyRecords; ++q) {
      if (matching::stringBit(string, base + q)) {
        masks[3][q / 16] = static_cast<uint16_t>(masks[3][q / 16] | 1u << (q % 16));
      }
    }
  }
  static void TearDownTestSuite() { input.reset(); }

  static std::unique_ptr<ConditionedInput> input;
  static std::vector<matching::PatternMask> masks;
};
std::unique_ptr<ConditionedInput> CorrelationMethods::input;
std::vector<matching::PatternMask> CorrelationMethods::masks;

TEST_F(CorrelationMethods, FftGivesThePopcountKernelsFiguresExactly) {
  const auto maskPointers = pointers(masks);
  const uint32_t blocks = input->blocks;
  for (const uint16_t length : {48, 60, 72}) {
    for (const uint32_t size : {32768u, defaultFftSize}) {
      SCOPED_TRACE(std::to_string(length) + " blocks, transform of " + std::to_string(size));
      std::vector<matching::MatchChannel> expected(blocks * masks.size());
      popcountFigures(*input, maskPointers, length, 0, blocks, expected);

      const FftCorrelatorHandle fft = makeFftCorrelator(maskPointers, length, size);
      const FftWorkspaceHandle workspace = makeFftWorkspace(*fft);
      const uint32_t segment = fftSegmentBlocks(*fft);
      ASSERT_GT(segment, 0u);
      ASSERT_LT(segment, blocks / 2);
      // One transform at a time, and whole passes of several (the last one short).
      for (const uint32_t step : {segment, fftPassBlocks(*fft)}) {
        std::vector<matching::MatchChannel> figures(step * masks.size());
        for (uint32_t first = 0; first < blocks; first += step) {
          const uint32_t count = std::min(step, blocks - first);
          // Patterns in two groups, as the driver may split them.
          for (const auto& [p0, pn] : {std::pair<uint16_t, uint16_t>{0, 5}, {5, 9}}) {
            const double distance = fftFigures(*fft, *workspace, *input, first, count, p0, pn, figures);
            EXPECT_LT(distance, 1e-6);
            for (uint32_t b = 0; b < count; ++b) {
              for (uint16_t j = 0; j < pn; ++j) {
                const auto& want = expected[(first + b) * masks.size() + p0 + j];
                const auto& got = figures[b * pn + j];
                ASSERT_TRUE(sameFigures(want, got))
                    << "block " << first + b << " pattern " << p0 + j << ", step " << step << ": " << got.sumOfCounts
                    << "/" << got.minCount << "/" << got.maxCount << " instead of " << want.sumOfCounts << "/"
                    << want.minCount << "/" << want.maxCount;
              }
            }
          }
        }
      }
    }
  }
}

TEST_F(CorrelationMethods, FiguresSpanTheWholeRange) {
  // The comparison above means something only if the counts reach far: all-zero stretches and full records.
  std::vector<matching::MatchChannel> figures(input->blocks * masks.size());
  popcountFigures(*input, pointers(masks), 72, 0, input->blocks, figures);
  uint16_t lowest = 65535;
  uint16_t highest = 0;
  for (const auto& f : figures) {
    lowest = std::min(lowest, f.minCount);
    highest = std::max(highest, f.maxCount);
  }
  EXPECT_LT(lowest, 3000);
  EXPECT_GT(highest, 8000);
}

TEST_F(CorrelationMethods, LevelsDoNotDependOnMethodOrThreads) {
  const auto maskPointers = pointers(masks);
  const LevelEngine reference = makeLevelEngine(maskPointers, 60, 1, CorrelationMethod::popcount);
  const LevelTable expected = computeLevels(reference, *input, 0, input->blocks);
  // A part that starts and ends inside transforms and kernel runs.
  const LevelTable expectedPart = computeLevels(reference, *input, 37, 411);
  for (const CorrelationMethod method : {CorrelationMethod::popcount, CorrelationMethod::fft}) {
    for (const unsigned threads : {1u, 2u, 7u, 16u}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, method " + std::to_string(static_cast<int>(method)));
      const LevelEngine engine = makeLevelEngine(maskPointers, 60, threads, method);
      EXPECT_EQ(computeLevels(engine, *input, 0, input->blocks).levels, expected.levels);
      double reported = -1;
      const LevelTable part = computeLevels(engine, *input, 37, 411, [&](double done) { reported = done; });
      EXPECT_EQ(part.levels, expectedPart.levels);
      EXPECT_EQ(part.firstBlock, 37u);
      EXPECT_LE(reported, 1.0);
    }
  }
  for (uint32_t b = 37; b < 37 + 411; ++b) {
    for (uint16_t p = 0; p < expected.patterns; ++p) ASSERT_EQ(expectedPart.level(b, p), expected.level(b, p));
  }
}

// A recording conditioned a window at a time, in windows shorter and longer than the history, gives every
// block the bits, the history, the capture ring and the levels of the recording conditioned whole; corrected
// alone (as the spectral detector takes it), the same capture ring and no bits.
TEST_F(CorrelationMethods, WindowsGiveWhatTheWholeRecordingGives) {
  const LevelEngine engine = makeLevelEngine(pointers(masks), 72, 3, CorrelationMethod::fft);
  const LevelTable expected = computeLevels(engine, *input, 0, input->blocks);
  auto samples = noise(620 * 256, 7, 9000);  // the fixture's recording
  std::fill(samples.begin() + 256 * 100, samples.begin() + 256 * 130, int16_t{0});
  InputConditioner conditioner;
  InputConditioner corrector;
  uint32_t at = 0;
  for (const uint32_t count : {1u, 71u, 72u, 100u, 1u, 300u, 75u}) {
    SCOPED_TRACE("window from block " + std::to_string(at));
    const auto part = std::span<const int16_t>(samples).subspan(std::size_t{at} * 256, std::size_t{count} * 256);
    const ConditionedInput window = conditioner.condition(part);
    const ConditionedInput corrected = corrector.correct(part);
    ASSERT_EQ(window.firstBlock, at);
    ASSERT_EQ(window.blocks, at + count);
    ASSERT_EQ(corrected.firstBlock, at);
    ASSERT_EQ(corrected.blocks, at + count);
    EXPECT_TRUE(corrected.bits.empty());
    for (uint32_t b = at; b < at + count; ++b) {
      ASSERT_TRUE(std::ranges::equal(blockBitsOf(window, b), blockBitsOf(*input, b))) << b;
      ASSERT_TRUE(std::ranges::equal(historyBefore(window, b), historyBefore(*input, b))) << b;
      ASSERT_EQ(ringAfter(window, b), ringAfter(*input, b)) << b;
      ASSERT_EQ(ringAfter(corrected, b), ringAfter(*input, b)) << b;
    }
    const LevelTable levels = computeLevels(engine, window, at, count);
    for (uint32_t b = at; b < at + count; ++b) {
      for (uint16_t p = 0; p < levels.patterns; ++p) ASSERT_EQ(levels.level(b, p), expected.level(b, p)) << b;
    }
    at += count;
  }
  EXPECT_EQ(at, 620u);
}

}  // namespace
}  // namespace scan
