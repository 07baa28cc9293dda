#pragma once
// What the listener asks of a detector: blocks of 256 samples at 6144 Hz in, one score per pattern out for
// every block, in the order of the patterns it was given. The event rule that turns scores into events is the
// same for every detector and lies outside it.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "matching/conditioning.hpp"
#include "scan/pattern_set.hpp"

namespace listening {

using Block = std::span<const int16_t, matching::blockSamples>;

class BlockDetector {
 public:
  virtual ~BlockDetector() = default;
  // "slope" or "spectral", as events name their detector.
  virtual std::string_view name() const = 0;
  // The patterns to score from the next block on. A detector keeps what it has heard so far, so a reload
  // does not make it deaf for the length of a pattern.
  virtual void setPatterns(const std::vector<const scan::ScanPattern*>& patterns) = 0;
  // One block; scores[k] for pattern k of the last setPatterns.
  virtual void feed(Block block, std::span<double> scores) = 0;
  // How much sound pattern k's score matched, in samples: an event starts this far before the frame that rose.
  virtual int64_t windowSamples(std::size_t k) const = 0;
  // Pattern k's threshold where the settings give none.
  virtual double defaultThreshold(std::size_t k) const = 0;
};

}  // namespace listening
