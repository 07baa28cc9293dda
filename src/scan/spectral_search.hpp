#pragma once
// The spectral detector over one recording, a window of blocks at a time as the decoder delivers them, in the
// shape the slope detector's search gives: a table of scores (in percent, 0..100) for every pattern and block,
// and the events as rows at their peaks. Block b's score is that of the 3.0 s that end with block b, as a slope
// level is; an event's row is the block of its peak, so its check file holds the 3.0 s that matched best.
//
// A block's score is known one frame after its end, so each window's table ends one block short, and the next
// one (or finish(), with a block of silence after the recording's end) begins with it. Events are found in the
// order they end (the rule of detector/event_merger.hpp closes one 6 s after the sound was last heard, or once
// it has lasted a minute): the search keeps the corrected samples of the last minute and a quarter, so that an
// event's check file can still be written when it ends. With --first the search ends when the first event ends.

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

// Which of them are rivals (detector::rivalsOf), their recordings heard on up to `threads` threads.
detector::Rivals spectralRivals(const std::vector<detector::SpectralPattern>& patterns, int sensitivity,
                                unsigned threads);

// The plot's bands for the spectral detector: scores in percent, each pattern's threshold at the sensitivity.
PlotScale spectralPlotScale(const std::vector<detector::SpectralPattern>& patterns, int sensitivity);

class SpectralSearch {
 public:
  // The patterns in the order of the scan's; a search hears one recording from its start.
  SpectralSearch(const std::vector<detector::SpectralPattern>& patterns, const detector::Rivals& rivals,
                 int sensitivity, bool stopAtFirst);

  // The next window of the recording, conditioned.
  WindowLevels scan(const ConditionedInput& input);
  // After the last window: the last block's scores and the events still open.
  WindowLevels finish();

  // The corrected samples of the last minute and a quarter, for the check files of the events found so far.
  const ConditionedInput& heard() const { return heard_; }
  bool finished() const { return finished_; }
  double seconds() const { return seconds_; }

 private:
  WindowLevels startWindow(uint32_t end);
  void take(std::vector<detector::DetectionEvent> events, WindowLevels& window);
  void keep(std::span<const int16_t> samples);

  detector::SpectralDetector detector_;
  std::vector<uint8_t> numbers_;
  bool stopAtFirst_;
  bool finished_ = false;
  uint32_t nextBlock_ = 0;  // the first block whose score no table has held yet
  double seconds_ = 0.0;
  LevelTable* table_ = nullptr;  // the window being filled
  ConditionedInput heard_;
};

}  // namespace scan
