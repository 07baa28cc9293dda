#pragma once
// The spectral detector: hears the patterns in a stream of 6144 Hz samples and reports one event per
// occurrence, by the rule of event_merger.hpp, the events of patterns alike settled by that of event_arbiter.hpp.
//
//   std::vector<detector::SpectralPattern> patterns;
//   patterns.push_back(detector::enrolPattern(number, samples));  // the pattern file's 18432 samples
//   detector::SpectralDetector ear(std::move(patterns), {.sensitivity = 5});
//   for (each block) for (const DetectionEvent& e : ear.feed(block)) publish(e);
//   for (const DetectionEvent& e : ear.flush()) publish(e);  // at the end of the stream
//
// Scores run from 0 to 1 (see spectral_scorer.hpp); each pattern's threshold is derived from the pattern alone
// (spectral_threshold.hpp) and the one sensitivity moves all of them together. Enrolment needs nothing but the
// pattern's samples as the program recorded them; no file beside the pattern is read or written.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "detector/event_arbiter.hpp"
#include "detector/event_merger.hpp"
#include "detector/spectral_front_end.hpp"
#include "detector/spectral_scorer.hpp"
#include "detector/spectral_template.hpp"
#include "detector/spectral_threshold.hpp"

namespace detector {

inline constexpr const char* spectralDetectorName = "spectral";

// The one user-facing setting: 0 (fewest false alarms) .. 10 (finds the faintest), 5 as derived. Each step
// lowers every pattern's threshold by sensitivityStep.
inline constexpr int defaultSensitivity = 5;
inline constexpr int lowestSensitivity = 0;
inline constexpr int highestSensitivity = 10;
inline constexpr double sensitivityStep = 0.03;

// A pattern whose lines raise its derived threshold by more than this over its bands' own is heard on its bands
// alone: the lines make it no easier to tell from its decoys.
inline constexpr double linesMayRaiseThreshold = 0.02;

struct SpectralPattern {
  uint8_t number = 0;
  SpectralTemplate spectralTemplate;
  DerivedThreshold derived;
  std::vector<int16_t> samples;  // its recording: which other patterns are heard on it (event_arbiter.hpp)
};

// A pattern's template and threshold, from its samples.
SpectralPattern enrolPattern(uint8_t number, std::span<const int16_t> samples);

// The threshold a derived one stands at for a sensitivity, within 0.05 .. 0.99.
double thresholdAt(const DerivedThreshold& derived, int sensitivity);

// Which patterns are heard on which one's recording at a sensitivity, rivals[i][j] (event_arbiter.hpp): a
// pattern's recording scored by all of them, so the cost grows with the square of their number (about 2 ms a
// pattern for 12).
using Rivals = std::vector<std::vector<bool>>;
Rivals rivalsOf(const std::vector<SpectralPattern>& patterns, int sensitivity);

// rivalsOf in pieces, for callers that hear the recordings on threads of their own: which patterns are heard
// within rivalMargin of their thresholds on the recording of patterns[played] (never itself), and the rivals of
// every recording's row, heard either way.
std::vector<bool> heardOnRecordingOf(const std::vector<SpectralPattern>& patterns, int sensitivity, std::size_t played);
Rivals rivalsFrom(const std::vector<std::vector<bool>>& heard);

struct SpectralSettings {
  int sensitivity = defaultSensitivity;
  MergeRule merge{};
  std::optional<Rivals> rivals{};  // rivalsOf(patterns, sensitivity) when not given: give it to make many detectors
};

class SpectralDetector {
 public:
  SpectralDetector(std::vector<SpectralPattern> patterns, SpectralSettings settings = {});

  // Takes the next samples of the stream and returns the events they closed.
  std::vector<DetectionEvent> feed(std::span<const int16_t> samples);
  // Closes the events still open at the end of the stream.
  std::vector<DetectionEvent> flush();

  // Called for every frame with the end of the window its scores belong to (a sample time) and one score per
  // pattern, in pattern order: for level plots and tables.
  using FrameObserver = std::function<void(int64_t windowEnd, std::span<const double> scores)>;
  void observeFrames(FrameObserver observer) { observer_ = std::move(observer); }

  const std::vector<SpectralPattern>& patterns() const { return patterns_; }
  double threshold(std::size_t pattern) const { return merger_.tracks()[pattern].threshold; }
  const EventMerger& merger() const { return merger_; }

 private:
  std::vector<SpectralPattern> patterns_;
  SpectralFrontEnd frontEnd_;
  EventMerger merger_;  // before the scorer, which takes its thresholds
  SpectralScorer scorer_;
  EventArbiter arbiter_;
  FrameObserver observer_;
  std::vector<SpectralFrame> frames_;
  std::vector<double> scores_;
};

}  // namespace detector
