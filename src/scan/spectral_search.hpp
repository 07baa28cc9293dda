#pragma once
// The spectral detector over one recording, a window of blocks at a time, in the shape the slope detector's
// search gives: a table of scores (in percent, 0..100) for every pattern and block, and the events as rows at
// their peaks. Block b's score is that of the 3.0 s that end with block b, as a slope level is; an event's row
// is the block of its peak, so its check file holds the 3.0 s that matched best. Events are found in the order
// they end (the merge rule of detector/event_merger.hpp closes one 6 s after the sound was last heard). With
// --first the search ends when the first event ends.

#include <cstdint>
#include <vector>

#include "detector/spectral_detector.hpp"
#include "scan/coincidence_search.hpp"
#include "scan/conditioned_input.hpp"
#include "scan/level_plot.hpp"
#include "scan/pattern_set.hpp"

namespace scan {

// A score 0..1 in the percent a level table holds.
uint8_t scorePercent(double score);

// Every pattern of the set enrolled, in its order, on up to `threads` threads (0: one per processor).
std::vector<detector::SpectralPattern> enrolSpectralPatterns(const PatternSet& set, unsigned threads);

// The plot's bands for the spectral detector: scores in percent, each pattern's threshold at the sensitivity.
PlotScale spectralPlotScale(const std::vector<detector::SpectralPattern>& patterns, int sensitivity);

class SpectralSearch {
 public:
  // The patterns in the order of the scan's; a search hears one recording from its start.
  SpectralSearch(const std::vector<detector::SpectralPattern>& patterns, int sensitivity, bool stopAtFirst);

  // Blocks first .. first + count - 1 of `input`, which follow the blocks of the previous call.
  WindowLevels scan(const ConditionedInput& input, uint32_t first, uint32_t count);

  bool finished() const { return finished_; }
  double seconds() const { return seconds_; }
  // Each pattern's threshold, in percent.
  std::vector<uint8_t> thresholds() const;

 private:
  void take(std::vector<detector::DetectionEvent> events, WindowLevels& window);

  detector::SpectralDetector detector_;
  std::vector<uint8_t> numbers_;
  bool stopAtFirst_;
  bool finished_ = false;
  uint32_t fedBlocks_ = 0;
  double seconds_ = 0.0;
  LevelTable* table_ = nullptr;  // the window being filled
};

}  // namespace scan
