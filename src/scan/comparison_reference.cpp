/*
 * Prepares the patterns into correlation states of `channelCount` channels each, then conditions
 * each block once and hands the same bits to every state. Figures and levels are appended by
 * block, then state, then channel, so block b's channel k stands at index b x channels + k. A
 * coincidence also copies out the capture ring as it stands after that block, which is why the
 * ring is read inside the block loop.
 */
#include "scan/comparison_reference.hpp"

#include <algorithm>
#include <memory>

#include "matching/correlation.hpp"
#include "matching/match_level.hpp"
#include "matching/popcount_table.hpp"
#include "matching/pseudo_random.hpp"

namespace scan {

ReferenceRun runComparisonReference(std::span<const int16_t> input, std::span<const PatternSamples> patterns,
                                    uint16_t durationBlocks, uint8_t threshold) {
  ReferenceRun run;
  std::vector<std::unique_ptr<matching::CorrelationState>> runs;
  std::vector<uint8_t> runChannels;

  // Preparation, as the start of comparison mode does it for each entry of the list in order.
  matching::ConditioningState preparationStates;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    // A refused pattern leaves the accepted count as it was, so the count alone would open another
    // run for each refusal at a multiple of twelve. With patterns 0 to 11 accepted and 12 refused,
    // index 12 opens the second run and index 13 reuses it as its channel 0.
    if (run.channels.size() % matching::channelCount == 0 && (runs.empty() || runChannels.back() != 0)) {
      runs.push_back(std::make_unique<matching::CorrelationState>());
      matching::buildPopcountTable(runs.back()->popcountTable);
      runChannels.push_back(0);
    }
    matching::CorrelationState& state = *runs.back();
    PatternSamples samples = patterns[i];
    const matching::PreparationResult result =
        matching::preparePatternSamples(samples, preparationStates, state, runChannels.back());
    run.preparations.push_back(result);
    if (result.accepted) {
      run.channels.push_back(i);
      ++runChannels.back();
    }
  }
  // The last run stays empty when every pattern offered to it was refused. Both lists shrink
  // together because they share the index r below.
  if (!runChannels.empty() && runChannels.back() == 0) {
    runs.pop_back();
    runChannels.pop_back();
  }

  // The history is filled with pseudo-random words, replacing what the preparation left there.
  for (const auto& state : runs) {
    matching::PseudoRandomState random;
    matching::fillPseudoRandom(state->input.bitHistory, random);
  }
  ChannelStates channelStates(run.channels.size());

  const std::size_t channels = run.channels.size();
  // The division drops a rest shorter than a block: 1000 samples give 3 blocks.
  run.blocks = static_cast<uint32_t>(input.size() / matching::blockSamples);
  run.figures.reserve(static_cast<std::size_t>(run.blocks) * channels);
  run.levels.reserve(static_cast<std::size_t>(run.blocks) * channels);
  matching::ConditioningState inputStates;
  std::array<int16_t, matching::blockSamples> block{};
  matching::BlockBits blockBits{};
  for (uint32_t b = 0; b < run.blocks; ++b) {
    std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(b) * matching::blockSamples, block.size(),
                block.begin());
    matching::conditionBlock(block, inputStates, blockBits);
    for (std::size_t r = 0; r < runs.size(); ++r) {
      matching::CorrelationState& state = *runs[r];
      state.input.blockBits = blockBits;
      matching::correlateBlockLiteral(state, runChannels[r], durationBlocks);
      for (uint8_t k = 0; k < runChannels[r]; ++k) {
        // Run 1's channel 3 becomes channel 15. This numbering matches `run.channels` because a
        // new run opens only once the one before it is full.
        const uint16_t channel = static_cast<uint16_t>(r * matching::channelCount + k);
        const uint8_t level = matching::matchLevel(state.channels[k], durationBlocks);
        run.figures.push_back(state.channels[k]);
        run.levels.push_back(level);
        if (handleLevel(channelStates[channel], level, threshold)) {
          run.coincidences.push_back({b, channel, level});
          const matching::CaptureRing& ring = inputStates.captureRing;
          auto& snapshot = run.checkSamples.emplace_back();
          // The ring position is where the next block will be written, hence the oldest sample. At
          // position 512 of 18432, samples 512 to 18431 come first in the snapshot and samples 0
          // to 511 fill its last 512 places.
          std::copy(ring.samples.begin() + ring.ringPosition, ring.samples.end(), snapshot.begin());
          std::copy(ring.samples.begin(), ring.samples.begin() + ring.ringPosition,
                    snapshot.end() - ring.ringPosition);
        }
      }
    }
  }
  return run;
}

}  // namespace scan
