#pragma once
// The rule that makes one event of a burst of detections of one sound, for every detector.
//
// A detector feeds the merger every frame's scores, one per pattern, in time order. For each pattern alone:
//   - a frame whose score is at or above the pattern's threshold is a detection frame; a detection frame after
//     one below the threshold (or the first frame) is a rise, the slope detector's coincidence;
//   - a detection frame with no event open opens one: it starts where the frame's matched window starts (the
//     frame's end less the window, not before the stream's start, not before the pattern's previous event ended);
//   - a detection frame with an event open joins it: the event ends at the frame's end, and its peak moves to the
//     frame when the score is higher than the peak so far (the earliest frame of equal scores keeps the peak);
//   - the event closes once no detection frame came for more than mergeGapSamples after its end (6 s by
//     default: a telephone's next ring, a beeper's next beep, the slope detector's dozen coincidences of one ring
//     all fall into one event), or, while detections keep coming, when the next one would make it longer than
//     maxEventSamples (60 s: a sound that never stops still gives an event a minute, not one at the end of time);
//     a detection frame after a close opens the next event;
//   - flush() closes what is still open at the end of the stream.
// So an event is reported mergeGapSamples after the sound was last heard; openEvent() shows one sooner.
// Scores and thresholds are the detector's own (slope: level 0..100; spectral: 0..1).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "detector/detection_event.hpp"

namespace detector {

struct MergeRule {
  int64_t mergeGapSamples = 6 * sampleRate;
  int64_t maxEventSamples = 60 * sampleRate;
};

// One pattern as a detector scores it.
struct PatternTrack {
  uint8_t number = 0;
  double threshold = 0.0;
  int64_t windowSamples = 0;  // the length of sound one frame's score matched (the pattern's 3.0 s: 18432)
};

class EventMerger {
 public:
  EventMerger(std::string detectorName, std::vector<PatternTrack> tracks, MergeRule rule = {});

  // One frame: its end as a sample time (later than the last frame's) and one score per track, in track order.
  // Returns the events this frame closed, in track order.
  std::vector<DetectionEvent> feed(int64_t frameEndSample, std::span<const double> scores);

  // Closes every open event, in track order; the merger starts afresh after it.
  std::vector<DetectionEvent> flush();

  // The event a track has open now, as it stands.
  const std::optional<DetectionEvent>& openEvent(std::size_t track) const { return states_[track].open; }

  const std::vector<PatternTrack>& tracks() const { return tracks_; }
  const MergeRule& rule() const { return rule_; }

 private:
  struct TrackState {
    std::optional<DetectionEvent> open;
    bool above = false;          // the last frame was a detection frame
    int64_t lastEventEnd = 0;    // where the previous event ended: the next one starts no earlier
  };

  void close(TrackState& state, std::vector<DetectionEvent>& closed);

  std::string detectorName_;
  std::vector<PatternTrack> tracks_;
  MergeRule rule_;
  std::vector<TrackState> states_;
};

}  // namespace detector
