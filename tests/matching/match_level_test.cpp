#include "matching/match_level.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace matching {
namespace {

struct LevelCase {
  uint32_t sum;
  uint16_t minCount;
  uint16_t maxCount;
  uint8_t at72;
  uint8_t at60;
  uint8_t at48;
};

TEST(MatchLevel, SpreadAroundTheMeanScaledByLength) {
  const std::vector<LevelCase> cases = {
      // Average 4096; A = 96, B = 104, P = 9984: L = 1, and 6/5 and 6/4 of 1 stay 1.
      {0x00100000, 4000, 4200, 1, 1, 1},
      // A = 300, B = 400, P = 120000: L = 14, 16, 21.
      {256 * 1000, 700, 1400, 14, 16, 21},
      // P = 54 x 8192 exactly, and one below it.
      {256 * 1000, 1000 - 576, 1000 + 768, 54, 54, 54},
      {256 * 1000, 1000 - 576, 1000 + 767, 53, 54, 54},
      // Scaling drops remainders: 44 x 6 / 5 = 52, 35 x 6 / 4 = 52; 45 and 36 reach 54.
      {256 * 1000, 1000 - 8192 / 16, 1000 + 44 * 16, 44, 52, 54},
      {256 * 1000, 1000 - 8192 / 16, 1000 + 45 * 16, 45, 54, 54},
      {256 * 1000, 1000 - 8192 / 16, 1000 + 35 * 16, 35, 42, 52},
      {256 * 1000, 1000 - 8192 / 16, 1000 + 36 * 16, 36, 43, 54},
      // The largest spread a block can have gives 54 at every length.
      {256 * 9216, 0, 18432, 54, 54, 54},
      // No spread: every count equal.
      {256 * 700, 700, 700, 0, 0, 0},
      // The sum's remainder is dropped before the average is taken.
      {256 * 1000 + 255, 1000, 1000, 0, 0, 0},
      // A channel cleared but never updated (minimum 65535, maximum 0) gives 0.
      {0, 65535, 0, 0, 0, 0},
  };
  for (const LevelCase& c : cases) {
    const MatchChannel channel{c.sum, c.maxCount, c.minCount};
    EXPECT_EQ(matchLevel(channel, 72), c.at72) << c.sum << " " << c.minCount << " " << c.maxCount;
    EXPECT_EQ(matchLevel(channel, 60), c.at60) << c.sum << " " << c.minCount << " " << c.maxCount;
    EXPECT_EQ(matchLevel(channel, 48), c.at48) << c.sum << " " << c.minCount << " " << c.maxCount;
  }
}

}  // namespace
}  // namespace matching
