/*
 * Scores each block against the patterns by correlation, in groups of matching::channelCount
 * channels. A block is conditioned once into input_, and each group correlates its own copy of
 * that input with its masks. The advanced history of the first group then becomes input_ for the
 * next block, so blocks have to arrive in order and without gaps.
 */
#include "listen/slope_detector.hpp"

#include <algorithm>
#include <array>

#include "matching/match_level.hpp"
#include "matching/pseudo_random.hpp"

namespace listening {

SlopeDetector::SlopeDetector(uint16_t durationBlocks) : durationBlocks_(durationBlocks) {
  // Comparison mode fills the history with the generator's words from its start state before the first block.
  matching::PseudoRandomState random;
  matching::fillPseudoRandom(input_.bitHistory, random);
  // Makes the one empty group, so feeding works before patterns are set.
  setPatterns({});
}

void SlopeDetector::setPatterns(const std::vector<const scan::ScanPattern*>& patterns) {
  patterns_ = patterns.size();
  // Rounded up: with twelve channels, 13 patterns need two groups, and no patterns still give one.
  const std::size_t groups = std::max<std::size_t>(1, (patterns_ + matching::channelCount - 1) / matching::channelCount);
  groups_.resize(groups);
  for (std::size_t g = 0; g < groups; ++g) {
    // Groups that stay keep their correlation state; only their masks are replaced.
    if (!groups_[g]) {
      groups_[g] = std::make_unique<matching::CorrelationState>();
      matching::buildPopcountTable(groups_[g]->popcountTable);
    }
    for (std::size_t k = 0; k < matching::channelCount; ++k) {
      const std::size_t p = g * matching::channelCount + k;
      groups_[g]->masks[k] = p < patterns_ ? patterns[p]->mask : matching::PatternMask{};
    }
  }
}

void SlopeDetector::feedLevels(Block block, std::span<uint8_t> levels) {
  std::array<int16_t, matching::blockSamples> samples;
  std::copy(block.begin(), block.end(), samples.begin());
  matching::conditionBlock(samples, conditioning_, input_.blockBits);
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    matching::CorrelationState& state = *groups_[g];
    state.input = input_;
    const std::size_t first = g * matching::channelCount;
    // With 13 patterns the second group starts at 12 and has one channel; the inner min keeps the
    // unsigned subtraction from wrapping.
    const auto channels = static_cast<uint8_t>(std::min(matching::channelCount, patterns_ - std::min(patterns_, first)));
    matching::correlateBlockMmx(state, channels, durationBlocks_);
    for (std::size_t k = 0; k < channels; ++k) {
      levels[first + k] = matching::matchLevel(state.channels[k], durationBlocks_);
    }
  }
  // Every group moved the same history on; the first one's is the next block's.
  input_ = groups_.front()->input;
}

void SlopeDetector::feed(Block block, std::span<double> scores) {
  // At most 255 patterns: one per pattern file.
  std::array<uint8_t, 256> levels{};
  const std::span<uint8_t> out(levels.data(), patterns_);
  feedLevels(block, out);
  std::copy(out.begin(), out.end(), scores.begin());
}

}  // namespace listening
