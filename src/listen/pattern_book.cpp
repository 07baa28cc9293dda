/*
 * Builds the detector lanes from the settings and the pattern files. Patterns are grouped by
 * detector name, each group becomes one lane, and the lane's detector then supplies the windows
 * and default thresholds its merger is set up with. Everything is assembled in a fresh book that
 * replaces the caller's only at the end. The lanes point into the pattern set, so both have to
 * live and move together.
 */
#include "listen/pattern_book.hpp"

#include <algorithm>

#include "listen/slope_detector.hpp"
#include "listen/spectral_block_detector.hpp"
#include "scan/text_formats.hpp"

namespace listening {

namespace {

// A name other than the spectral detector's gets the slope detector.
std::unique_ptr<BlockDetector> makeDetector(const std::string& name, const ListenSettings& settings) {
  if (name == detector::spectralDetectorName) return std::make_unique<SpectralBlockDetector>(settings.sensitivity);
  return std::make_unique<SlopeDetector>(settings.durationBlocks);
}

}  // namespace

std::string detectorFor(const ListenSettings& settings, uint8_t pattern) {
  const auto it = settings.patterns.find(pattern);
  if (it != settings.patterns.end() && it->second.detector) return *it->second.detector;
  return settings.detector;
}

std::optional<double> thresholdFor(const ListenSettings& settings, uint8_t pattern, const std::string& detectorName) {
  const auto it = settings.patterns.find(pattern);
  // An override for this very pattern wins, whichever detector it uses.
  if (it != settings.patterns.end() && it->second.threshold) return *it->second.threshold;
  // A threshold for every pattern holds for the patterns of the default detector; the others keep their own.
  if (settings.threshold && detectorName == settings.detector) return *settings.threshold;
  return std::nullopt;
}

// Zero when the book has no lanes.
int64_t longestWindow(const PatternBook& book) {
  int64_t longest = 0;
  for (const DetectorLane& lane : book.lanes) {
    for (std::size_t k = 0; k < lane.patterns.size(); ++k) longest = std::max(longest, lane.detector->windowSamples(k));
  }
  return longest;
}

bool loadPatternBook(const ListenSettings& settings, PatternBook& book, PatternBook* previous, std::string& error,
                     std::vector<std::string>& notices) {
  // On the heap, so that the move into the book at the end leaves the patterns at the addresses
  // the lanes have stored.
  auto set = std::make_unique<scan::PatternSet>(scan::loadPatternSet(settings.patternsDirectory, settings.only));
  if (!set->ok) {
    error = set->error;
    return false;
  }
  for (const scan::PatternProblem& problem : set->problems) {
    const std::string number = scan::threeDigits(problem.number);
    switch (problem.kind) {
      case scan::PatternProblemKind::missing:
        notices.push_back("pattern " + number + ": no pattern file patt" + number + ".wav; passed over");
        break;
      case scan::PatternProblemKind::unreadable:
        notices.push_back("pattern " + number + ": cannot read patt" + number + ".wav; passed over");
        break;
      case scan::PatternProblemKind::refused:
        notices.push_back("pattern " + number + " is not acceptable (" + std::to_string(problem.balanceCount) +
                          " rising samples of 18432, 8732..9699 needed); passed over");
        break;
    }
  }
  if (set->patterns.empty()) {
    error = "no acceptable pattern in " + settings.patternsDirectory;
    return false;
  }
  PatternBook fresh;
  for (const scan::ScanPattern& pattern : set->patterns) {
    const std::string name = detectorFor(settings, pattern.number);
    auto lane = std::find_if(fresh.lanes.begin(), fresh.lanes.end(),
                             [&](const DetectorLane& l) { return l.detector->name() == name; });
    if (lane == fresh.lanes.end()) {
      DetectorLane made;
      // Detectors are taken out of the old book only here, past the last failure return, so a
      // failed reload leaves it whole. Afterwards the old lane holds a null detector, hence the
      // test before name().
      if (previous != nullptr) {
        for (DetectorLane& old : previous->lanes) {
          if (old.detector && old.detector->name() == name) made.detector = std::move(old.detector);
        }
      }
      if (!made.detector) made.detector = makeDetector(name, settings);
      fresh.lanes.push_back(std::move(made));
      // push_back may have moved the lanes in memory, so the iterator is taken anew.
      lane = fresh.lanes.end() - 1;
    }
    lane->patterns.push_back(&pattern);
  }
  const auto gap = static_cast<int64_t>(settings.mergeGapSeconds * detector::sampleRate);
  for (DetectorLane& lane : fresh.lanes) {
    // Must come before the loop below: windowSamples(k) and defaultThreshold(k) answer for the
    // patterns set here, in this order.
    lane.detector->setPatterns(lane.patterns);
    std::vector<detector::PatternTrack> tracks;
    for (std::size_t k = 0; k < lane.patterns.size(); ++k) {
      const uint8_t number = lane.patterns[k]->number;
      const std::string name(lane.detector->name());
      // The threshold from the settings comes first; the detector's default for this pattern is
      // used when they give none.
      tracks.push_back({number, thresholdFor(settings, number, name).value_or(lane.detector->defaultThreshold(k)),
                        lane.detector->windowSamples(k)});
    }
    detector::MergeRule rule;
    rule.mergeGapSamples = gap;
    lane.merger = std::make_unique<detector::EventMerger>(std::string(lane.detector->name()), std::move(tracks), rule);
    lane.scores.assign(lane.patterns.size(), 0.0);
    lane.reportedStart.assign(lane.patterns.size(), -1);
  }
  fresh.set = std::move(set);
  book = std::move(fresh);
  return true;
}

}  // namespace listening
