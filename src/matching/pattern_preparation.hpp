#pragma once
// Turning a pattern's 3.0 s of samples into its mask: conditioned as the live input is, so that input and
// pattern compare bit by bit, and judged on the way: a pattern with too few or too many rising samples is
// refused (a quiet or clipped recording has many equal neighbours, which code as 0).

#include <cstddef>
#include <cstdint>
#include <span>

#include "matching/conditioning.hpp"
#include "matching/correlation.hpp"

namespace matching {

inline constexpr std::size_t patternSamples = 18432;
// Half of 18432 is 9216; the window reaches 484 below and 483 above it.
inline constexpr uint16_t lowestBalanceCount = 8732;
inline constexpr uint16_t highestBalanceCount = 9699;

struct PreparationResult {
  bool accepted = false;
  int16_t patternMean = 0;
  uint16_t balanceCount = 0;  // 1 bits among the 18432 slope bits
};

// Works on the pattern's samples in place (PatternBuffer elements 256..18687) with the shared smoothing and
// slope states; codes into the history, which serves as the work area, so the caller refills the history
// before comparing. Only an accepted pattern's bits are copied to the mask of `channel`. The popcount table
// must have been built.
PreparationResult preparePatternSamples(std::span<int16_t, patternSamples> samples, ConditioningState& conditioning,
                                        CorrelationState& correlation, uint8_t channel);

}  // namespace matching
