#pragma once
// A compared pattern from its file into its channel's mask: the file's samples into the recording buffer,
// conditioned as the live input is, judged by the balance of its slope bits.

#include <cstdint>

#include "matching/comparison_state.hpp"
#include "matching/pattern_preparation.hpp"

namespace matching {

// Reads "patterns\pattXXX.wav" of pattern `patternNumber` (1..255) into PatternBuffer elements 256..18687 and
// prepares it there for channel `channel` (0..11): accepted, the channel's mask holds its slope bits. The
// history is the work area; the start of comparison mode refills it. A file that cannot be opened or closed
// ends the program through the file error exit.
PreparationResult preparePattern(ComparisonContext& context, uint8_t patternNumber, uint8_t channel);

}  // namespace matching
