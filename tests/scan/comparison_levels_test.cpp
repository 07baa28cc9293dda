// The scanner's fast parallel path against comparison mode's engine run block after block in comparison
// mode's own order (runComparisonReference): the same levels for every block and channel, the same
// coincidences, on the same samples and pattern files.

#include <gtest/gtest.h>

#include <memory>

#include "scan/comparison_reference.hpp"
#include "scan/conditioned_input.hpp"
#include "scan/level_engine.hpp"
#include "scan/pattern_set.hpp"
#include "scan_fixtures.hpp"

namespace scan {
namespace {

using testing::burstStartForBlock;
using testing::noiseBurst;
using testing::PatternSamples;

struct Scene {
  std::vector<uint8_t> numbers;          // pattern numbers, ascending
  std::vector<PatternSamples> patterns;  // their samples
  testing::Samples input;
};

// The scanner's levels, channel by channel in the reference's layout (blocks x accepted patterns).
std::vector<uint8_t> scannerLevels(const testing::ScratchDirectory& scratch, const Scene& scene, uint16_t length,
                                   CorrelationMethod method, std::vector<uint8_t>& accepted) {
  for (std::size_t i = 0; i < scene.numbers.size(); ++i) {
    testing::writePatternFile(scratch.path(), scene.numbers[i], scene.patterns[i], "");
  }
  const PatternSet set = loadPatternSet((scratch.path() / "patterns").string(), {});
  EXPECT_TRUE(set.ok) << set.error;
  std::vector<const matching::PatternMask*> masks;
  for (const ScanPattern& p : set.patterns) {
    masks.push_back(&p.mask);
    accepted.push_back(p.number);
  }
  const ConditionedInput input = conditionInput(scene.input);
  const LevelEngine engine = makeLevelEngine(masks, length, 3, method);
  return computeLevels(engine, input, 0, input.blocks).levels;
}

void expectSameAsComparisonMode(const testing::ScratchDirectory& scratch, const Scene& scene, uint16_t length,
                                const std::vector<std::pair<uint32_t, uint16_t>>& expectedCoincidences) {
  const ReferenceRun reference = runComparisonReference(scene.input, scene.patterns, length, 29);
  std::vector<uint8_t> referenceNumbers;
  for (const std::size_t i : reference.channels) referenceNumbers.push_back(scene.numbers[i]);

  std::vector<std::pair<uint32_t, uint16_t>> coincidences;
  for (const Coincidence& c : reference.coincidences) coincidences.emplace_back(c.block, c.channel);
  EXPECT_EQ(coincidences, expectedCoincidences);

  for (const CorrelationMethod method : {CorrelationMethod::popcount, CorrelationMethod::fft}) {
    std::vector<uint8_t> accepted;
    const std::vector<uint8_t> levels = scannerLevels(scratch, scene, length, method, accepted);
    EXPECT_EQ(accepted, referenceNumbers);
    ASSERT_EQ(levels.size(), reference.levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
      ASSERT_EQ(levels[i], reference.levels[i])
          << "block " << i / accepted.size() << " channel " << i % accepted.size() << " method "
          << static_cast<int>(method);
    }
  }
}

TEST(ComparisonLevels, EqualComparisonModesForEveryBlockAndChannel) {
  testing::ScratchDirectory scratch;
  Scene scene;
  scene.numbers = {3, 5, 9};
  scene.patterns = {noiseBurst(1), PatternSamples{}, noiseBurst(2)};  // pattern 5 is silence: refused
  scene.input = testing::inputWithBursts(300, 99,
                                         {{&scene.patterns[0], burstStartForBlock(100)},
                                          {&scene.patterns[2], burstStartForBlock(200)},
                                          {&scene.patterns[0], burstStartForBlock(290)}});
  const ReferenceRun check = runComparisonReference(scene.input, scene.patterns, 72, 29);
  EXPECT_FALSE(check.preparations[1].accepted);
  EXPECT_EQ(check.preparations[1].balanceCount, 0);
  // Channel 0 is pattern 3, channel 1 pattern 9; each burst is found in the block where it ends, and at no other.
  for (const uint16_t length : {72, 60, 48}) {
    SCOPED_TRACE(length);
    expectSameAsComparisonMode(scratch, scene, length, {{100, 0}, {200, 1}, {290, 0}});
  }
}

TEST(ComparisonLevels, MoreThanTwelvePatternsAreComparedSideBySide) {
  testing::ScratchDirectory scratch;
  Scene scene;
  for (uint8_t n = 1; n <= 13; ++n) {
    scene.numbers.push_back(static_cast<uint8_t>(10 * n));
    scene.patterns.push_back(noiseBurst(20u + n));
  }
  scene.input = testing::inputWithBursts(110, 98, {{&scene.patterns[12], burstStartForBlock(105)}});
  expectSameAsComparisonMode(scratch, scene, 48, {{105, 12}});
}

}  // namespace
}  // namespace scan
