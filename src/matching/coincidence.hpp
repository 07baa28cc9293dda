#pragma once
// What a channel's level does after each block: it is stored for the diagrams, and when it reaches the
// threshold after having been below it, the coincidence is counted on the screen, saved as a check file when
// check files are on, logged, and with Auto-Exit ends the program with the pattern's number.

#include <cstdint>

#include "matching/comparison_state.hpp"

namespace matching {

// Level `level` (0..54) of channel `channel` (0..11) for the newest block. Called once per channel and block,
// in channel order. A failing check-file or log write ends the program through the file error exit; with
// Auto-Exit on, a coincidence ends it (neither comes back).
void handleLevel(ComparisonContext& context, uint8_t level, uint8_t channel);

}  // namespace matching
