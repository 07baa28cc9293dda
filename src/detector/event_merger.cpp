/*
 * Keeps one small state per track and turns each frame's scores into events. feed() closes, opens
 * or extends a track's event, flush() ends the stream, and both finish events through close().
 * Tracks do not affect each other.
 */
#include "detector/event_merger.hpp"

#include <algorithm>
#include <utility>

namespace detector {

// states_ is sized from the member tracks_, which must stay declared before it: the parameter is
// already moved from.
EventMerger::EventMerger(std::string detectorName, std::vector<PatternTrack> tracks, MergeRule rule)
    : detectorName_(std::move(detectorName)), tracks_(std::move(tracks)), rule_(rule), states_(tracks_.size()) {}

// Needs an open event; its end is saved before reset() discards it.
void EventMerger::close(TrackState& state, std::vector<DetectionEvent>& closed) {
  state.lastEventEnd = state.open->endSample;
  closed.push_back(std::move(*state.open));
  state.open.reset();
}

std::vector<DetectionEvent> EventMerger::feed(int64_t frameEndSample, std::span<const double> scores) {
  std::vector<DetectionEvent> closed;
  for (std::size_t i = 0; i < tracks_.size() && i < scores.size(); ++i) {
    const PatternTrack& track = tracks_[i];
    TrackState& state = states_[i];
    const double score = scores[i];
    const bool detection = score >= track.threshold;
    const bool rise = detection && !state.above;
    state.above = detection;
    if (state.open) {
      const bool quietTooLong = frameEndSample - state.open->endSample > rule_.mergeGapSamples;
      const bool tooLong = detection && frameEndSample - state.open->startSample > rule_.maxEventSamples;
      // Closing comes first, so the same detection frame can open the next event below.
      if (quietTooLong || tooLong) close(state, closed);
    }
    if (!detection) continue;
    if (!state.open) {
      DetectionEvent event;
      event.pattern = track.number;
      event.detector = detectorName_;
      // With frame end 100000, window 18432 and previous end 98000, the start is 98000, not 81568.
      event.startSample = std::max({frameEndSample - track.windowSamples, int64_t{0}, state.lastEventEnd});
      event.peakSample = frameEndSample;
      event.peakScore = score;
      event.threshold = track.threshold;
      state.open = std::move(event);
    } else if (score > state.open->peakScore) {
      state.open->peakScore = score;
      state.open->peakSample = frameEndSample;
    }
    state.open->endSample = frameEndSample;
    // After a tooLong close there is no rise, so the zero test counts the new event's first frame.
    if (rise || state.open->detections == 0) ++state.open->detections;
  }
  return closed;
}

std::vector<DetectionEvent> EventMerger::flush() {
  std::vector<DetectionEvent> closed;
  for (TrackState& state : states_) {
    if (state.open) close(state, closed);
    // Also forgets lastEventEnd, so sample times may restart at 0.
    state = TrackState{};
  }
  return closed;
}

}  // namespace detector
