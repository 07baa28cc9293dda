#include "scan/conditioned_input.hpp"

#include <algorithm>

#include "matching/pseudo_random.hpp"

namespace scan {

using matching::blockSamples;
using matching::historyWords;
using matching::recordWords;

ConditionedInput conditionInput(std::vector<int16_t> samples, const InputStart& start) {
  ConditionedInput input;
  input.firstSample = start.firstSample;
  samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(
                                                      std::min<uint64_t>(start.firstSample, samples.size())));
  input.blocks = static_cast<uint32_t>(samples.size() / blockSamples);
  samples.resize(static_cast<std::size_t>(input.blocks) * blockSamples);
  input.bits.resize(recordWords * input.blocks + historyWords);

  // Comparison mode fills the whole history with pseudo-random words from the generator's state before the
  // first block enters; those words are what the records hold that no block has reached yet.
  matching::PseudoRandomState random = start.random;
  matching::fillPseudoRandom(std::span<uint16_t>(input.bits).subspan(recordWords * input.blocks), random);

  matching::ConditioningState state;
  state.smoothing = start.smoothing;
  state.slope = start.slope;
  std::array<int16_t, blockSamples> block{};
  matching::BlockBits blockBits{};
  for (uint32_t b = 0; b < input.blocks; ++b) {
    int16_t* raw = samples.data() + static_cast<std::size_t>(b) * blockSamples;
    std::copy_n(raw, blockSamples, block.begin());
    const uint16_t at = state.captureRing.ringPosition;
    matching::conditionBlock(block, state, blockBits);
    // What the ring received: the corrected samples before smoothing.
    std::copy_n(state.captureRing.samples.begin() + at, blockSamples, raw);
    std::copy(blockBits.begin(), blockBits.end(),
              input.bits.begin() + static_cast<std::ptrdiff_t>(recordWords * (input.blocks - 1 - b)));
  }
  input.corrected = std::move(samples);
  return input;
}

std::span<const uint16_t, recordWords> blockBitsOf(const ConditionedInput& input, uint32_t block) {
  return std::span<const uint16_t, recordWords>(input.bits.data() + recordWords * (input.blocks - 1 - block),
                                                recordWords);
}

std::span<const uint16_t, historyWords> historyBefore(const ConditionedInput& input, uint32_t block) {
  return std::span<const uint16_t, historyWords>(input.bits.data() + recordWords * (input.blocks - block),
                                                 historyWords);
}

std::array<int16_t, matching::captureRingSamples> ringAfter(const ConditionedInput& input, uint32_t block) {
  std::array<int16_t, matching::captureRingSamples> ring{};
  const int64_t end = (static_cast<int64_t>(block) + 1) * blockSamples;
  const int64_t start = end - static_cast<int64_t>(ring.size());
  const int64_t from = std::max<int64_t>(start, 0);
  std::copy(input.corrected.begin() + from, input.corrected.begin() + end, ring.begin() + (from - start));
  return ring;
}

}  // namespace scan
