#include "matching/pattern_preparation.hpp"

#include <algorithm>

#include "matching/popcount_table.hpp"

namespace matching {

PreparationResult preparePatternSamples(std::span<int16_t, patternSamples> samples, ConditioningState& conditioning,
                                        CorrelationState& correlation, uint8_t channel) {
  PreparationResult result;
  int32_t sum = 0;  // at most 18432 x 32768 in magnitude: fits
  for (const int16_t s : samples) {
    sum += s;
  }
  result.patternMean = static_cast<int16_t>(sum / static_cast<int32_t>(patternSamples));
  for (int16_t& s : samples) {
    s = static_cast<int16_t>(static_cast<uint16_t>(s) - static_cast<uint16_t>(result.patternMean));
  }

  // Starting the filter on the first sample spares the pattern the step from whatever the filter last saw.
  conditioning.smoothing.older = samples[0];
  conditioning.smoothing.previous = samples[0];
  smoothSamples(samples, conditioning.smoothing);

  // 1152 groups written from the end of the area backwards: the last 256 samples land in record 0, the first
  // 256 in record 71, the layout the correlation compares. The first bit compares with the coder's state as
  // the previous coding left it.
  BitHistory& work = correlation.input.bitHistory;
  codeSlopeBits(samples, work, conditioning.slope);

  result.balanceCount = static_cast<uint16_t>(countBitsWithTable(correlation.popcountTable, work));
  result.accepted = result.balanceCount >= lowestBalanceCount && result.balanceCount <= highestBalanceCount;
  if (result.accepted && channel < channelCount) {
    std::copy(work.begin(), work.end(), correlation.masks[channel].begin());
  }
  return result;
}

}  // namespace matching
