#pragma once
// The detector of comparison mode on a live input, block by block: the block path conditions each block from
// the program's start states, the multi-channel correlation compares it with the patterns twelve at a time and
// the level of each pattern is its score. The history starts with the pseudo-random words and carries on
// through every block, so the levels are those orvanne-scan computes for the same sound.

#include <memory>
#include <vector>

#include "listen/block_detector.hpp"
#include "matching/correlation.hpp"

namespace listening {

class SlopeDetector final : public BlockDetector {
 public:
  explicit SlopeDetector(uint16_t durationBlocks = 72);

  std::string_view name() const override { return "slope"; }
  void setPatterns(const std::vector<const scan::ScanPattern*>& patterns) override;
  void feed(Block block, std::span<double> scores) override;
  int64_t windowSamples(std::size_t) const override {
    return static_cast<int64_t>(durationBlocks_) * static_cast<int64_t>(matching::blockSamples);
  }
  // The program's own default, as orvanne-scan's.
  double defaultThreshold(std::size_t) const override { return 29.0; }

  // The same block's levels as integers (0..54), the scale of the program's threshold.
  void feedLevels(Block block, std::span<uint8_t> levels);

 private:
  uint16_t durationBlocks_;
  std::size_t patterns_ = 0;
  matching::ConditioningState conditioning_;
  matching::InputBits input_;
  // One correlation state per twelve patterns; there is always one, so the history moves on without patterns.
  std::vector<std::unique_ptr<matching::CorrelationState>> groups_;
};

}  // namespace listening
