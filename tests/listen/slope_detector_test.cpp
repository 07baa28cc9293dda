// The listener's slope detector block by block against orvanne-scan's engine on the same recording: the same
// levels for every block and pattern, with more patterns than one correlation takes, and across a reload.

#include <gtest/gtest.h>

#include "listen/slope_detector.hpp"
#include "scan/conditioned_input.hpp"
#include "scan/level_engine.hpp"
#include "scan/scan_fixtures.hpp"

namespace listening {
namespace {

using scan::testing::burstStartForBlock;
using scan::testing::PatternSamples;

// Patterns go through real files and the loader, so the detector and the scanner's engine get the
// same loaded masks. GoogleTest builds the fixture anew for each test.
class SlopeDetectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Thirteen patterns: two correlations, the second with one channel.
    for (uint32_t seed = 1; seed <= 13; ++seed) bursts_.push_back(scan::testing::noiseBurst(seed));
    for (uint8_t n = 1; n <= 13; ++n) scan::testing::writePatternFile(scratch_.path(), n, bursts_[n - 1], "");
    set_ = scan::loadPatternSet((scratch_.path() / "patterns").string(), {});
    ASSERT_EQ(set_.patterns.size(), 13u);
    // These point into set_.patterns, so set_ must stay unchanged from here on. The order matters
    // as well: place k here is channel k of the detector and column k of the level table.
    for (const scan::ScanPattern& p : set_.patterns) patterns_.push_back(&p);
    // The burst at block 150 belongs to the thirteenth pattern, the lone channel of the second
    // correlation. The one at 230 comes after the reload at block 200.
    input_ = scan::testing::inputWithBursts(260, 7,
                                            {{&bursts_[0], burstStartForBlock(90)},
                                             {&bursts_[12], burstStartForBlock(150)},
                                             {&bursts_[5], burstStartForBlock(230)}});
  }

  // The reference levels: the whole recording is conditioned in one go and scored from block 0 to
  // the end, while the detector gets it 256 samples at a time.
  scan::LevelTable scanLevels(uint16_t duration) const {
    std::vector<const matching::PatternMask*> masks;
    for (const scan::ScanPattern* p : patterns_) masks.push_back(&p->mask);
    const scan::LevelEngine engine = scan::makeLevelEngine(masks, duration, 1, scan::CorrelationMethod::popcount);
    const scan::ConditionedInput conditioned = scan::conditionInput(input_);
    return scan::computeLevels(engine, conditioned, 0, conditioned.blocks);
  }

  scan::testing::ScratchDirectory scratch_;
  std::vector<PatternSamples> bursts_;
  scan::PatternSet set_;
  std::vector<const scan::ScanPattern*> patterns_;
  scan::testing::Samples input_;
};

TEST_F(SlopeDetectorTest, LevelsAreTheScannersForEveryBlockAndPattern) {
  for (const uint16_t duration : {uint16_t{72}, uint16_t{48}}) {
    const scan::LevelTable expected = scanLevels(duration);
    SlopeDetector detector(duration);
    detector.setPatterns(patterns_);
    std::vector<double> scores(patterns_.size());
    int rises = 0;
    for (uint32_t b = 0; b < expected.blocks; ++b) {
      // Block b starts at sample b * 256, block 90 at 23040 for instance. Blocks go in without a
      // gap or repeat, as the detector carries its history from one call to the next.
      detector.feed(Block(input_.data() + static_cast<std::size_t>(b) * 256, 256), scores);
      for (uint16_t k = 0; k < expected.patterns; ++k) {
        // Compared exactly, with no tolerance, so any difference in rounding between the two paths
        // fails the test.
        ASSERT_EQ(scores[k], expected.level(b, k)) << "block " << b << " pattern " << k << " duration " << duration;
        if (scores[k] >= 29) ++rises;
      }
    }
    EXPECT_GT(rises, 0) << "the bursts must be heard, or the comparison proves little";
  }
}

TEST_F(SlopeDetectorTest, AReloadKeepsWhatWasHeard) {
  // Expected levels come from a run that had all patterns from the start, so matching them after
  // the change shows that the earlier audio still counts.
  const scan::LevelTable expected = scanLevels(72);
  SlopeDetector detector(72);
  detector.setPatterns({patterns_[3]});
  // Sized for all thirteen patterns at once, although only scores[0] is compared until the reload.
  std::vector<double> scores(patterns_.size());
  for (uint32_t b = 0; b < expected.blocks; ++b) {
    // Half way through (before the last burst ends) the patterns change; the history goes on.
    if (b == 200) detector.setPatterns(patterns_);
    detector.feed(Block(input_.data() + static_cast<std::size_t>(b) * 256, 256), scores);
    if (b < 200) {
      // The single pattern is channel 0 of the detector but column 3 of the table.
      ASSERT_EQ(scores[0], expected.level(b, 3)) << "block " << b;
    } else {
      // Holds from block 200 itself, since the patterns are changed before that block is fed; no
      // blocks are allowed for filling up again.
      for (uint16_t k = 0; k < expected.patterns; ++k) ASSERT_EQ(scores[k], expected.level(b, k)) << "block " << b;
    }
  }
}

}  // namespace
}  // namespace listening
