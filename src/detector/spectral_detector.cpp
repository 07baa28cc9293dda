#include "detector/spectral_detector.hpp"

#include <algorithm>
#include <utility>

namespace detector {

namespace {

std::vector<const SpectralTemplate*> templatesOf(const std::vector<SpectralPattern>& patterns) {
  std::vector<const SpectralTemplate*> templates;
  for (const SpectralPattern& p : patterns) templates.push_back(&p.spectralTemplate);
  return templates;
}

// A template of n frames matches a window of frameLength + (n - 1) hops: 18432 samples for a pattern file.
int64_t windowSamplesOf(const SpectralTemplate& t) { return frameLength + int64_t{frameHop} * (t.frames - 1); }

std::vector<PatternTrack> tracksOf(const std::vector<SpectralPattern>& patterns, int sensitivity) {
  std::vector<PatternTrack> tracks;
  for (const SpectralPattern& p : patterns) {
    tracks.push_back({p.number, thresholdAt(p.derived, sensitivity), windowSamplesOf(p.spectralTemplate)});
  }
  return tracks;
}

std::vector<double> thresholdsOf(const std::vector<PatternTrack>& tracks) {
  std::vector<double> thresholds;
  for (const PatternTrack& t : tracks) thresholds.push_back(t.threshold);
  return thresholds;
}

// Lines that a beep of the pattern's own pitch holds as well as the pattern does (a bell struck faster than the
// frames, a tone) tell it from nothing, and with their share the pattern's decoys score higher than on its bands
// alone: its threshold rises toward the ceiling and the pattern itself, a little off speed or in noise, no longer
// reaches it. Such a pattern is heard on its bands alone.
DerivedThreshold deriveWithLinesIfTheyHelp(SpectralTemplate& t) {
  if (t.fineShare <= 0.0) return deriveThreshold(t);
  const DerivedThresholds derived = deriveThresholds(t);
  if (derived.asIs.threshold <= derived.bandsAlone.threshold + linesMayRaiseThreshold) return derived.asIs;
  t.fineShare = 0.0;
  return derived.bandsAlone;
}

}  // namespace

SpectralPattern enrolPattern(uint8_t number, std::span<const int16_t> samples) {
  SpectralPattern pattern;
  pattern.number = number;
  pattern.samples.assign(samples.begin(), samples.end());
  pattern.spectralTemplate = makeTemplate(samples);
  SpectralTemplate& t = pattern.spectralTemplate;
  pattern.derived = deriveWithLinesIfTheyHelp(t);
  // Its own beeps reach its threshold: what tells it from other sounds is that no other line outsounds its own.
  const bool ownBeepsMatch = pattern.derived.decoyScore >= pattern.derived.threshold;
  t.foreignLinesVeto = ownBeepsMatch && !t.fine.cells.empty();
  // Its pitch is most of what it is. Its threshold, at the ceiling, stays: its decoys, its own beeps, can only
  // match it better at more pitches.
  if (ownBeepsMatch) addOtherPitches(t, samples);
  return pattern;
}

double thresholdAt(const DerivedThreshold& derived, int sensitivity) {
  const int clamped = std::clamp(sensitivity, lowestSensitivity, highestSensitivity);
  return std::clamp(derived.threshold - sensitivityStep * (clamped - defaultSensitivity), 0.05, 0.99);
}

std::vector<bool> heardOnRecordingOf(const std::vector<SpectralPattern>& patterns, int sensitivity, std::size_t played) {
  // The recording played after a second of silence, and a few frames of silence after it.
  const std::size_t count = patterns.size();
  const std::vector<double> thresholds = thresholdsOf(tracksOf(patterns, sensitivity));
  SpectralScorer scorer(templatesOf(patterns), thresholds);
  std::vector<int16_t> recording(static_cast<std::size_t>(sampleRate), 0);
  recording.insert(recording.end(), patterns[played].samples.begin(), patterns[played].samples.end());
  recording.resize(recording.size() + 3 * frameHop, 0);
  std::vector<double> scores(count);
  std::vector<double> best(count, 0.0);
  for (const SpectralFrame& frame : spectraOf(recording)) {
    scorer.feed(frame, scores);
    for (std::size_t j = 0; j < count; ++j) best[j] = std::max(best[j], scores[j]);
  }
  std::vector<bool> heard(count, false);
  for (std::size_t j = 0; j < count; ++j) heard[j] = j != played && best[j] >= thresholds[j] - rivalMargin;
  return heard;
}

Rivals rivalsFrom(const std::vector<std::vector<bool>>& heard) {
  // A pattern heard on another's recording is its rival both ways.
  Rivals rivals = heard;
  for (std::size_t i = 0; i < heard.size(); ++i) {
    for (std::size_t j = 0; j < heard.size(); ++j) rivals[i][j] = heard[i][j] || heard[j][i];
  }
  return rivals;
}

Rivals rivalsOf(const std::vector<SpectralPattern>& patterns, int sensitivity) {
  std::vector<std::vector<bool>> heard;
  for (std::size_t i = 0; i < patterns.size(); ++i) heard.push_back(heardOnRecordingOf(patterns, sensitivity, i));
  return rivalsFrom(heard);
}

SpectralDetector::SpectralDetector(std::vector<SpectralPattern> patterns, SpectralSettings settings)
    : patterns_(std::move(patterns)),
      merger_(spectralDetectorName, tracksOf(patterns_, settings.sensitivity), settings.merge),
      scorer_(templatesOf(patterns_), thresholdsOf(merger_.tracks())),
      arbiter_(settings.rivals ? std::move(*settings.rivals) : rivalsOf(patterns_, settings.sensitivity)),
      scores_(patterns_.size()) {}

std::vector<DetectionEvent> SpectralDetector::flush() {
  return arbiter_.flush(merger_.flush(), merger_);
}

std::vector<DetectionEvent> SpectralDetector::feed(std::span<const int16_t> samples) {
  std::vector<DetectionEvent> closed;
  frames_.clear();
  // The scores of a frame belong to the window that ended one frame earlier.
  int64_t frameEnd = frontEnd_.nextFrameEnd();
  frontEnd_.feed(samples, frames_);
  for (const SpectralFrame& frame : frames_) {
    scorer_.feed(frame, scores_);
    const int64_t windowEnd = frameEnd - frameHop;
    frameEnd += frameHop;
    if (windowEnd <= 0) continue;
    if (observer_) observer_(windowEnd, scores_);
    std::vector<DetectionEvent> events = arbiter_.settle(merger_.feed(windowEnd, scores_), merger_, windowEnd);
    std::move(events.begin(), events.end(), std::back_inserter(closed));
  }
  return closed;
}

}  // namespace detector
