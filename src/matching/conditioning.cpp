#include "matching/conditioning.hpp"

#include <algorithm>

namespace matching {

namespace {

// One pass of the three-tap filter. Each output is centred on the input before it; `a` is the value the
// element held before it was overwritten, so the pass filters its input, not its own output. No sum can leave
// 16 bits: two halved values and a quarter of the third stay within -32768..32766.
void smoothingPass(std::span<int16_t> samples, int16_t& older, int16_t& previous) {
  int16_t c = older;
  int16_t b = previous;
  for (int16_t& x : samples) {
    const int16_t a = x;
    x = static_cast<int16_t>((((c >> 1) + (a >> 1)) >> 1) + (b >> 1));
    c = b;
    b = a;
  }
  older = c;
  previous = b;
}

}  // namespace

void smoothSamples(std::span<int16_t> samples, SmoothingState& state) {
  int16_t older = state.older;
  int16_t previous = state.previous;
  smoothingPass(samples, older, previous);
  // The second pass starts again from the entry state, so what is stored is the last two outputs of pass 1.
  older = state.older;
  previous = state.previous;
  smoothingPass(samples, older, previous);
  state.older = older;
  state.previous = previous;
}

void codeSlopeBits(std::span<const int16_t> samples, std::span<uint16_t> destination, SlopeState& state) {
  const std::size_t groups = std::min(destination.size(), samples.size() / 16);
  uint16_t p = state.lastSample;
  for (std::size_t g = 0; g < groups; ++g) {
    uint16_t w = 0;
    for (std::size_t k = 0; k < 16; ++k) {
      const auto s = static_cast<uint16_t>(samples[16 * g + k]);
      // Unsigned on purpose: a step from a negative to a non-negative value counts as falling; patterns are
      // coded by the same rule, so input and patterns agree.
      w = static_cast<uint16_t>((w << 1) | (p < s ? 1u : 0u));
      p = s;
    }
    destination[groups - 1 - g] = w;
  }
  state.lastSample = p;
}

void correctBlock(std::span<int16_t, blockSamples> block, ConditioningState& state) {
  DcEstimate& dc = state.dcEstimate;
  CaptureRing& ring = state.captureRing;
  for (std::size_t i = 0; i < blockSamples; ++i) {
    // The raw sample feeds the mean, so the estimate follows the true offset rather than the residue.
    dc.captureSum = static_cast<int32_t>(static_cast<uint32_t>(dc.captureSum) +
                                         static_cast<uint32_t>(static_cast<int32_t>(block[i])));
    const auto y = static_cast<int16_t>(static_cast<uint16_t>(block[i]) - static_cast<uint16_t>(dc.captureMean));
    ring.samples[ring.ringPosition + i] = y;
    block[i] = y;
  }
  ring.ringPosition = static_cast<uint16_t>(ring.ringPosition + blockSamples);
  if (ring.ringPosition >= captureRingSamples) {
    ring.ringPosition = 0;
  }
  dc.blocksToMean = static_cast<uint16_t>(dc.blocksToMean - 1);
  if (dc.blocksToMean == 0) {
    dc.blocksToMean = blocksPerMean;
    // Signed division truncating toward zero; the new mean applies from the next block on.
    dc.captureMean = static_cast<int16_t>(dc.captureSum / static_cast<int32_t>(blocksPerMean * blockSamples));
    dc.captureSum = 0;
  }
}

void conditionBlock(std::span<int16_t, blockSamples> block, ConditioningState& state, BlockBits& blockBits) {
  correctBlock(block, state);
  smoothSamples(block, state.smoothing);
  codeSlopeBits(block, blockBits, state.slope);
}

void resetDcEstimate(DcEstimate& estimate, int16_t mean) {
  estimate.blocksToMean = blocksPerMean;
  estimate.captureSum = 0;
  estimate.captureMean = mean;
}

}  // namespace matching
