/*
 * Runs a range of blocks through correlateBlockMmx for any number of patterns, taking at most
 * channelCount of them per pass. The figures are laid out block by block: with 5 patterns, block 2
 * of the range and pattern 3 go to index 13. The caller's span needs room for count times patterns
 * entries.
 */
#include "scan/popcount_figures.hpp"

#include <algorithm>
#include <memory>

#include "matching/correlation.hpp"
#include "matching/popcount_table.hpp"

namespace scan {

void popcountFigures(const ConditionedInput& input, std::span<const matching::PatternMask* const> masks,
                     uint16_t durationBlocks, uint32_t first, uint32_t count,
                     std::span<matching::MatchChannel> figures) {
  const std::size_t patterns = masks.size();
  auto state = std::make_unique<matching::CorrelationState>();
  matching::buildPopcountTable(state->popcountTable);
  for (std::size_t p0 = 0; p0 < patterns; p0 += matching::channelCount) {
    const auto channels = static_cast<uint8_t>(std::min(matching::channelCount, patterns - p0));
    for (std::size_t k = 0; k < channels; ++k) state->masks[k] = *masks[p0 + k];
    // Each pass covers the same blocks again, so the history is put back to what precedes the
    // first one.
    const auto history = historyBefore(input, first);
    std::copy(history.begin(), history.end(), state->input.bitHistory.begin());
    for (uint32_t i = 0; i < count; ++i) {
      const auto bits = blockBitsOf(input, first + i);
      std::copy(bits.begin(), bits.end(), state->input.blockBits.begin());
      matching::correlateBlockMmx(*state, channels, durationBlocks);
      std::copy_n(state->channels.begin(), channels,
                  figures.begin() + static_cast<std::ptrdiff_t>(i * patterns + p0));
    }
  }
}

}  // namespace scan
