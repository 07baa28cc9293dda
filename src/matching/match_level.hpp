#pragma once
// The level of one channel for one block: how far the block's 256 counts spread below and above their mean.
// A pattern that lines up with the input at one moment of the block gives one high count among ordinary ones.

#include <cstdint>

#include "matching/channels.hpp"

namespace matching {

inline constexpr uint8_t maxMatchLevel = 54;

// 0..54, the scale of the threshold and the diagrams. Shorter patterns (60 and 48 blocks) give smaller counts
// and are scaled up by 6/5 and 6/4, so that one threshold serves all three lengths.
uint8_t matchLevel(const MatchChannel& channel, uint16_t durationBlocks);

}  // namespace matching
