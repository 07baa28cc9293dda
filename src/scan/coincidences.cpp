/*
 * Finds where each channel's level rises to the threshold: the table is walked in time order, and
 * every level goes through its channel's latch, which stays set until a level below the threshold
 * clears it.
 */
#include "scan/coincidences.hpp"

namespace scan {

// With threshold 100, the levels 90, 100, 120, 99, 100 give false, true, false, false, true:
// equality counts, and staying high does not count again.
bool handleLevel(matching::ChannelState& state, uint8_t level, uint8_t threshold) {
  state.currentLevel = level;
  if (level < threshold) {
    state.inCoincidence = 0;
    return false;
  }
  if (state.inCoincidence == 1) return false;
  state.inCoincidence = 1;
  state.coincidenceCount = static_cast<uint16_t>(state.coincidenceCount + 1);
  return true;
}

std::vector<Coincidence> findCoincidences(const LevelTable& table, uint8_t threshold, ChannelStates& states,
                                          bool stopAtFirst) {
  std::vector<Coincidence> found;
  // Keeps the states an earlier table left, so a channel that ended it at or above the threshold
  // is not counted a second time here.
  states.resize(table.patterns);
  for (uint32_t b = table.firstBlock; b < table.firstBlock + table.blocks; ++b) {
    for (uint16_t k = 0; k < table.patterns; ++k) {
      const uint8_t level = table.level(b, k);
      if (handleLevel(states[k], level, threshold)) {
        found.push_back({b, k, level});
        if (stopAtFirst) return found;
      }
    }
  }
  return found;
}

}  // namespace scan
