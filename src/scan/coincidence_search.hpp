#pragma once
// The levels and coincidences of one recording, a window of blocks at a time: the channels' states carry on
// from one window to the next, so that the windows together give what one pass over the recording gives.
// With --first the search ends at the first coincidence, and the blocks after it are never compared.

#include <cstdint>
#include <vector>

#include "scan/coincidences.hpp"
#include "scan/conditioned_input.hpp"
#include "scan/level_engine.hpp"

namespace scan {

struct WindowLevels {
  LevelTable levels;  // the window's blocks, up to the first coincidence with --first
  std::vector<Coincidence> found;
};

class CoincidenceSearch {
 public:
  CoincidenceSearch(const LevelEngine& engine, uint8_t threshold, bool stopAtFirst);

  // Blocks first .. first + count - 1 of `input`, which follow the blocks of the previous call.
  WindowLevels scan(const ConditionedInput& input, uint32_t first, uint32_t count, const ProgressReport& progress);

  // With --first, once the first coincidence has been found.
  bool finished() const { return finished_; }
  double largestRoundingDistance() const { return largestRoundingDistance_; }
  double correlationSeconds() const { return correlationSeconds_; }

 private:
  const LevelEngine& engine_;
  uint8_t threshold_;
  bool stopAtFirst_;
  ChannelStates states_;
  bool finished_ = false;
  double largestRoundingDistance_ = 0.0;
  double correlationSeconds_ = 0.0;
};

}  // namespace scan
