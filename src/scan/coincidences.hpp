#pragma once
// The coincidence rule of comparison mode: a channel counts a coincidence when its level reaches the
// threshold (at or above it) after a block in which it was below; it must fall below again before it can
// count once more. Channels are independent and are looked at in channel order within a block.

#include <cstdint>
#include <vector>

#include "matching/channels.hpp"
#include "scan/level_engine.hpp"

namespace scan {

struct Coincidence {
  uint32_t block = 0;
  uint16_t channel = 0;  // index into the scan's patterns
  uint8_t level = 0;
};

// Comparison mode's per-channel state, cleared at the start of a run: one per pattern.
using ChannelStates = std::vector<matching::ChannelState>;

// Takes one level into a channel's state; true when it is a coincidence.
bool handleLevel(matching::ChannelState& state, uint8_t level, uint8_t threshold);

// The coincidences of the table's blocks in time order (block, then channel). The states carry on from one
// table to the next, so a recording may be taken in parts. With stopAtFirst, the first one ends the search,
// as the Auto-Exit ends the program before the later channels of its block are looked at.
std::vector<Coincidence> findCoincidences(const LevelTable& table, uint8_t threshold, ChannelStates& states,
                                          bool stopAtFirst);

}  // namespace scan
