#pragma once
// A recording as comparison mode hears it: conditioned block by block from the program's start states (the
// DC estimate, the smoothing filter and the slope coder as the program starts them), with the history filled
// with the pseudo-random words first. Conditioning carries state from block to block, so it runs once, in
// order; everything after it can work on any block independently.
//
// A long recording is conditioned a window of blocks at a time, each window carrying what the correlation and
// the check files need of the time before it: the 72 records of history and the 71 blocks of corrected samples.
//
// The slope bits are kept as one string, newest block first: block b's 16 words, then block b - 1's, and so
// on down to the window's first block, then the 72 records before it (earlier blocks, or the pseudo-random
// words that no block has reached yet). So the string that the correlation of block b sees (BlockBits
// followed by the history) is simply this string from block b's words on.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "matching/bit_strings.hpp"
#include "matching/conditioning.hpp"
#include "matching/pseudo_random.hpp"

namespace scan {

// Where the blocks begin and the states they begin from: by default the recording's first sample and the
// states as the program starts them; on comparison mode's grid, those that its start-up leaves
// (comparison_start.hpp). The samples before `firstSample` are never heard.
struct InputStart {
  uint64_t firstSample = 0;
  matching::SmoothingState smoothing;
  matching::SlopeState slope;
  matching::PseudoRandomState random;  // what fills the history before the first block
};

struct ConditionedInput {
  uint64_t firstSample = 0;        // block 0 begins at this sample of the recording
  uint32_t firstBlock = 0;         // the window's first block in the recording
  uint32_t blocks = 0;             // the window's end: it holds blocks firstBlock .. blocks - 1
  std::vector<uint16_t> bits;      // 16 words per block of the window, then the 1152 words before it
  std::vector<int16_t> corrected;  // blocks firstBlock - 71 .. blocks - 1 as the capture ring receives them
};

// Conditions a recording window after window, each taking on from the states the previous one left.
class InputConditioner {
 public:
  explicit InputConditioner(const InputStart& start = {});
  // The next window: `samples` are whole blocks (256 samples each) of the recording from the start's first
  // sample on, following the last.
  ConditionedInput condition(std::span<const int16_t> samples);
  // The same windows with their corrected samples only, for the spectral detector: no slope bits (`bits` stays
  // empty), at half the cost. Not to be mixed with condition() on one recording.
  ConditionedInput correct(std::span<const int16_t> samples);

 private:
  ConditionedInput conditioned(std::span<const int16_t> samples, bool slopeBits);

  uint64_t firstSample_ = 0;
  matching::ConditioningState state_;
  uint32_t nextBlock_ = 0;
  std::vector<uint16_t> history_;  // the 1152 words before the next window, newest first
  std::vector<int16_t> before_;    // the 71 blocks of corrected samples before it (zeros before the start)
};

// A whole recording (6144 Hz, mono) as one window; a rest shorter than a block is never compared.
ConditionedInput conditionInput(std::span<const int16_t> samples);

// Block b's BlockBits: word j is group 15 - j of the block, newest sample in bit 0.
std::span<const uint16_t, matching::recordWords> blockBitsOf(const ConditionedInput& input, uint32_t block);

// The 72 history records as they stand before block b enters: block b - 1 in record 0, and the pseudo-random
// words in the records that no block has reached yet.
std::span<const uint16_t, matching::historyWords> historyBefore(const ConditionedInput& input, uint32_t block);

// The capture ring after block b, oldest sample first: the corrected samples of blocks b - 71 .. b, with zeros
// for the time before the recording (the ring is cleared when the program starts).
std::array<int16_t, matching::captureRingSamples> ringAfter(const ConditionedInput& input, uint32_t block);

}  // namespace scan
