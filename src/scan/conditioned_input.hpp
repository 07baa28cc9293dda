#pragma once
// A recording as comparison mode hears it: conditioned block by block from the program's start states (the
// DC estimate, the smoothing filter and the slope coder as the program starts them), with the history filled
// with the pseudo-random words first. Conditioning carries state from block to block, so it runs once, in
// order; everything after it can work on any block independently.
//
// The slope bits are kept as one string, newest block first: block b's 16 words, then block b - 1's, and so
// on down to block 0, then the 72 records of pseudo-random words. So the string that the correlation of block b
// sees (BlockBits followed by the history) is simply this string from block b's words on.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "matching/bit_strings.hpp"
#include "matching/conditioning.hpp"
#include "matching/pseudo_random.hpp"

namespace scan {

// Where the blocks begin and the states they begin from: by default the file's first sample and the states as
// the program starts them; on comparison mode's grid, those that its start-up leaves (comparison_start.hpp).
struct InputStart {
  uint64_t firstSample = 0;  // the samples before it are not heard
  matching::SmoothingState smoothing;
  matching::SlopeState slope;
  matching::PseudoRandomState random;  // what fills the history before the first block
};

struct ConditionedInput {
  uint64_t firstSample = 0;           // block 0 begins at this sample of the recording
  uint32_t blocks = 0;                // whole blocks of 256 samples; a shorter rest is never compared
  std::vector<uint16_t> bits;         // 16 * blocks words, then the 1152 pseudo-random words
  std::vector<int16_t> corrected;     // 256 * blocks samples as the capture ring receives them
};

// Takes the recording's samples (6144 Hz, mono) and keeps them, corrected, in `corrected`.
ConditionedInput conditionInput(std::vector<int16_t> samples, const InputStart& start = {});

// Block b's BlockBits: word j is group 15 - j of the block, newest sample in bit 0.
std::span<const uint16_t, matching::recordWords> blockBitsOf(const ConditionedInput& input, uint32_t block);

// The 72 history records as they stand before block b enters: block b - 1 in record 0, and the pseudo-random
// words in the records that no block has reached yet.
std::span<const uint16_t, matching::historyWords> historyBefore(const ConditionedInput& input, uint32_t block);

// The capture ring after block b, oldest sample first: the corrected samples of blocks b - 71 .. b, with zeros
// for the time before the recording (the ring is cleared when the program starts).
std::array<int16_t, matching::captureRingSamples> ringAfter(const ConditionedInput& input, uint32_t block);

}  // namespace scan
