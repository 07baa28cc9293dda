#pragma once
// One event model for every detector: one event per occurrence of a known sound, whichever detector heard it.
//
// Times are sample counts at 6144 Hz from the start of the stream (the first sample of a recording, or of a
// capture), so a time converts to seconds by dividing by sampleRate and never drifts over a long run.
//
// A detector scores each pattern once a frame (the slope detector once a block of 256 samples, its level 0..100;
// the spectral detector once a frame, its score 0..1) and hands every frame's scores to an EventMerger, which
// turns the frames at or above a pattern's threshold into events by the rule in event_merger.hpp.

#include <cstdint>
#include <string>

namespace detector {

inline constexpr int64_t sampleRate = 6144;  // samples per second of every stream a detector hears

struct DetectionEvent {
  uint8_t pattern = 0;    // the pattern's number, 1..255 (its file pattNNN.wav)
  std::string detector;   // "slope" or "spectral"
  int64_t startSample = 0;  // where the sound began: the start of the first matched window at or above threshold
  int64_t peakSample = 0;   // the frame of the highest score (the end of its matched window)
  int64_t endSample = 0;    // the end of the last frame at or above the threshold
  double peakScore = 0.0;   // in the detector's own units (slope: level 0..100; spectral: 0..1)
  double threshold = 0.0;   // the pattern's threshold in the same units, as it stood for this event
  uint32_t detections = 0;  // frames at or above the threshold merged into this event (slope: coincidences)
};

inline double sampleSeconds(int64_t sample) { return static_cast<double>(sample) / static_cast<double>(sampleRate); }

}  // namespace detector
