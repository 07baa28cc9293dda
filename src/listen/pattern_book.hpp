#pragma once
// The patterns a listener compares and how: each pattern file of the directory (or of --only) prepared as
// comparison mode prepares it, given to the detector its settings choose, with its threshold. Each detector
// in use scores its patterns block by block and an event merger of its own turns the scores into events.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "detector/event_merger.hpp"
#include "listen/block_detector.hpp"
#include "listen/listen_settings.hpp"
#include "scan/pattern_set.hpp"

namespace listening {

struct DetectorLane {
  std::unique_ptr<BlockDetector> detector;
  std::vector<const scan::ScanPattern*> patterns;  // in the order of the detector's scores
  std::unique_ptr<detector::EventMerger> merger;
  std::vector<double> scores;
  std::vector<double> highest;  // each pattern's highest score since the level topic was last sent
  std::vector<int64_t> reportedStart;  // the start of the last event reported for each pattern, -1 for none
};

struct PatternBook {
  std::unique_ptr<scan::PatternSet> set;
  std::vector<DetectorLane> lanes;  // one per detector in use
};

// The threshold the settings give a pattern (none: the detector's own), and its detector's name.
std::optional<double> thresholdFor(const ListenSettings& settings, uint8_t pattern, const std::string& detectorName);
std::string detectorFor(const ListenSettings& settings, uint8_t pattern);

// The longest sound any pattern's score matches, in samples.
int64_t longestWindow(const PatternBook& book);

// Loads the patterns. `previous` (may be empty) keeps its detectors, so a reload goes on from what they heard.
// False with the reason when the directory cannot be read or holds no acceptable pattern; `notices` gets the
// patterns passed over.
bool loadPatternBook(const ListenSettings& settings, PatternBook& book, PatternBook* previous, std::string& error,
                     std::vector<std::string>& notices);

}  // namespace listening
