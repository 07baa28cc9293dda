/*
 * Turns windows of samples into slope bits, stored newest block first, and corrected samples,
 * stored oldest first. Each window is built with the tail of the time before it already attached,
 * then its own blocks pass in order through the one conditioning state, and finally the tails for
 * the next window are saved from it. The functions at the end only cut pieces out of a finished
 * window, so they can be called for its blocks in any order.
 */
#include "scan/conditioned_input.hpp"

#include <algorithm>

#include "matching/pseudo_random.hpp"

namespace scan {

using matching::blockSamples;
using matching::captureRingSamples;
using matching::historyWords;
using matching::recordWords;

namespace {

// 18432 - 256 = 18176 samples: together with a block of its own, this fills one whole ring.
constexpr std::size_t samplesBefore = captureRingSamples - blockSamples;  // 71 blocks

}  // namespace

InputConditioner::InputConditioner(const InputStart& start)
    : firstSample_(start.firstSample), history_(historyWords), before_(samplesBefore, 0) {
  state_.smoothing = start.smoothing;
  state_.slope = start.slope;
  // Comparison mode fills the whole history with pseudo-random words from the generator's state before the
  // first block enters; those words are what the records hold that no block has reached yet.
  matching::PseudoRandomState random = start.random;
  matching::fillPseudoRandom(std::span<uint16_t>(history_), random);
}

ConditionedInput InputConditioner::condition(std::span<const int16_t> samples) { return conditioned(samples, true); }

ConditionedInput InputConditioner::correct(std::span<const int16_t> samples) { return conditioned(samples, false); }

// Without slope bits, the block number and the corrected tail still advance but `history_` does
// not, so a later window with bits would get a history from the wrong time.
ConditionedInput InputConditioner::conditioned(std::span<const int16_t> samples, bool slopeBits) {
  const auto count = static_cast<uint32_t>(samples.size() / blockSamples);
  ConditionedInput input;
  input.firstSample = firstSample_;
  input.firstBlock = nextBlock_;
  input.blocks = nextBlock_ + count;
  if (slopeBits) {
    // The older words go behind the window's own. A window of 4 blocks has 64 words of its own,
    // then the 1152 of history, 1216 in all.
    input.bits.resize(recordWords * count + historyWords);
    std::copy(history_.begin(), history_.end(), input.bits.begin() + static_cast<std::ptrdiff_t>(recordWords * count));
  }
  input.corrected.resize(samplesBefore + static_cast<std::size_t>(count) * blockSamples);
  std::copy(before_.begin(), before_.end(), input.corrected.begin());

  std::array<int16_t, blockSamples> block{};
  matching::BlockBits blockBits{};
  for (uint32_t b = 0; b < count; ++b) {
    std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(b) * blockSamples, blockSamples, block.begin());
    // Read before the block is conditioned, because conditioning moves the position on and this is
    // where the block's samples will land.
    const uint16_t at = state_.captureRing.ringPosition;
    if (slopeBits) {
      matching::conditionBlock(block, state_, blockBits);
      // Blocks arrive oldest first but are stored newest first: in a window of 4, block 0 of the
      // window goes to word 48 and block 3 to word 0.
      std::copy(blockBits.begin(), blockBits.end(),
                input.bits.begin() + static_cast<std::ptrdiff_t>(recordWords * (count - 1 - b)));
    } else {
      matching::correctBlock(block, state_);
    }
    // What the ring received: the corrected samples before smoothing.
    std::copy_n(state_.captureRing.samples.begin() + at, blockSamples,
                input.corrected.begin() + static_cast<std::ptrdiff_t>(samplesBefore + std::size_t{b} * blockSamples));
  }
  nextBlock_ = input.blocks;
  // This also holds for windows shorter than the history: after 4 blocks, the first 1152 words are
  // 64 new ones and 1088 carried over.
  if (slopeBits) std::copy_n(input.bits.begin(), historyWords, history_.begin());
  // The old tail at the front of `corrected` makes sure there are 71 blocks to take, even after a
  // window of one block.
  std::copy(input.corrected.end() - static_cast<std::ptrdiff_t>(samplesBefore), input.corrected.end(), before_.begin());
  return input;
}

ConditionedInput conditionInput(std::span<const int16_t> samples) {
  InputConditioner conditioner;
  // Cut to whole blocks, as `condition` expects: 1000 samples become 768.
  return conditioner.condition(samples.first(samples.size() / blockSamples * blockSamples));
}

std::span<const uint16_t, recordWords> blockBitsOf(const ConditionedInput& input, uint32_t block) {
  // `block` counts from the start of the recording and must lie in this window, which must have
  // been made with slope bits.
  return std::span<const uint16_t, recordWords>(input.bits.data() + recordWords * (input.blocks - 1 - block),
                                                recordWords);
}

std::span<const uint16_t, historyWords> historyBefore(const ConditionedInput& input, uint32_t block) {
  // Begins right behind the block's own 16 words. For the window's last block that is word 16; for
  // its first block it is where the carried history starts.
  return std::span<const uint16_t, historyWords>(input.bits.data() + recordWords * (input.blocks - block),
                                                 historyWords);
}

std::array<int16_t, captureRingSamples> ringAfter(const ConditionedInput& input, uint32_t block) {
  std::array<int16_t, captureRingSamples> ring{};
  // The 71 blocks in front of the window cancel the 71 the ring reaches back. With firstBlock 100,
  // block 102 starts at sample 512 and covers blocks 31 to 102.
  const auto from = static_cast<std::ptrdiff_t>(static_cast<std::size_t>(block - input.firstBlock) * blockSamples);
  std::copy_n(input.corrected.begin() + from, captureRingSamples, ring.begin());
  return ring;
}

}  // namespace scan
