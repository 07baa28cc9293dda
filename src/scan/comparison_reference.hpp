#pragma once
// Comparison mode's engine, block after block, in comparison mode's own order, built from the core's
// reference operations only: the patterns prepared in ascending order (sharing the preparation states), the
// history filled with pseudo-random words from the generator's start state, and then for every block of the
// input its conditioning, the literal 256-step correlation, `matchLevel` and the coincidence rule, channel by
// channel. It is what the scanner's fast parallel path must equal, level for level; slow, and meant for tests.
//
// The input is conditioned from the program's start states, as the scanner does; the program's comparison
// mode starts the smoothing filter and the slope coder where the last pattern's preparation left them and the
// DC estimate from the manager's mean, which changes only the first samples' bits.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "matching/channels.hpp"
#include "matching/conditioning.hpp"
#include "matching/pattern_preparation.hpp"
#include "scan/coincidences.hpp"

namespace scan {

using PatternSamples = std::array<int16_t, matching::patternSamples>;

struct ReferenceRun {
  std::vector<matching::PreparationResult> preparations;  // one per given pattern
  std::vector<std::size_t> channels;                      // the accepted patterns, by index: channel k
  uint32_t blocks = 0;
  std::vector<matching::MatchChannel> figures;  // blocks x channels, block by block
  std::vector<uint8_t> levels;                  // likewise
  std::vector<Coincidence> coincidences;        // in time order
  // The capture ring at each coincidence in time order, oldest sample first: what its check file holds.
  std::vector<std::array<int16_t, matching::captureRingSamples>> checkSamples;
};

// Patterns in ascending number order. More than twelve are compared as several runs of twelve side by side,
// each with its history filled from the generator's start state, all fed the same blocks.
ReferenceRun runComparisonReference(std::span<const int16_t> input, std::span<const PatternSamples> patterns,
                                    uint16_t durationBlocks, uint8_t threshold);

}  // namespace scan
