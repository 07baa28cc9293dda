#pragma once
// The compared patterns and what each channel keeps: channel k compares entry k of the comparison list.

#include <array>
#include <cstdint>

#include "matching/bit_strings.hpp"

namespace matching {

// The patterns being compared, in ascending order; entry k is channel k.
struct ComparisonList {
  uint8_t count = 0;  // 1..12 once comparison mode has started
  std::array<uint8_t, channelCount> patterns{};
};

// The figures of one block: the sum, largest and smallest of its 256 counts (fields in this order).
struct MatchChannel {
  uint32_t sumOfCounts = 0;
  uint16_t maxCount = 0;
  uint16_t minCount = 65535;
};

// Owned by the coincidence handling, read by the diagrams; cleared at every start of comparison mode.
struct ChannelState {
  uint8_t currentLevel = 0;
  uint8_t inCoincidence = 0;
  uint16_t coincidenceCount = 0;
};

using MatchChannels = std::array<MatchChannel, channelCount>;
using ChannelStates = std::array<ChannelState, channelCount>;

}  // namespace matching
