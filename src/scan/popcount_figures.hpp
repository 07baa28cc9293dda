#pragma once
// The block figures by the engine's own multi-channel correlation, twelve patterns at a time: for a run of
// blocks the history is taken from the conditioned string where the run begins, and from there each block
// goes through the kernel exactly as in comparison mode, which shifts the history on by itself.

#include <cstdint>
#include <span>

#include "matching/bit_strings.hpp"
#include "matching/channels.hpp"
#include "scan/conditioned_input.hpp"

namespace scan {

// Figures of blocks first .. first + count - 1 for the patterns of `masks` (any number), into `figures`
// (count x masks.size(), block by block, patterns in the order given).
void popcountFigures(const ConditionedInput& input, std::span<const matching::PatternMask* const> masks,
                     uint16_t durationBlocks, uint32_t first, uint32_t count,
                     std::span<matching::MatchChannel> figures);

}  // namespace scan
