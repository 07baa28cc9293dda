#include "matching/match_level.hpp"

namespace matching {

uint8_t matchLevel(const MatchChannel& channel, uint16_t durationBlocks) {
  const auto average = static_cast<uint16_t>(channel.sumOfCounts / 256u);
  // The average lies between the two extremes, so in 16 bits neither difference is negative.
  const auto below = static_cast<uint16_t>(average - channel.minCount);
  const auto above = static_cast<uint16_t>(channel.maxCount - average);
  const uint32_t product = static_cast<uint32_t>(below) * above;
  // A + B is at most 18432, so the product is at most 84,934,656 and L at most 10368: L x 6 fits 16 bits.
  auto level = static_cast<uint16_t>(product >> 13);
  if (durationBlocks == 72) {
    // unchanged
  } else if (durationBlocks == 60) {
    level = static_cast<uint16_t>(static_cast<uint16_t>(level * 6u) / 5u);
  } else {
    level = static_cast<uint16_t>(static_cast<uint16_t>(level * 6u) / 4u);
  }
  return level >= maxMatchLevel ? maxMatchLevel : static_cast<uint8_t>(level);
}

}  // namespace matching
