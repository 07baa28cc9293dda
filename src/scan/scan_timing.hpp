#pragma once
// The figures of --timing on standard error: how long the patterns took to prepare (and, with the FFT, whether
// its plans were read, measured or estimated), and for each recording
// how long its parts took and how many times faster than real time it was scanned as a whole, decoding and
// all.

#include <cstddef>
#include <cstdio>
#include <string>

#include "scan/level_engine.hpp"
#include "scan/scan_options.hpp"

namespace scan {

// With the FFT, also where its transform plans came from (scan/fft_plans.hpp).
void printPreparationTiming(std::FILE* err, std::size_t patterns, double seconds, const LevelEngine& engine);

void printEnrolmentTiming(std::FILE* err, std::size_t patterns, double seconds);

struct RecordingTimes {
  double soundSeconds = 0.0;
  double decoding = 0.0;        // the decoding threads' time, added up (they work while the rest goes on)
  double waitedForSound = 0.0;  // how long the scan stood waiting for them
  double conditioning = 0.0;
  double correlation = 0.0;
  double wall = 0.0;  // from the end of the recording before to its last row: what "times real time" divides
};

// With the FFT, also the largest distance of a transform's value from its integer: the margin of the rounding,
// which must stay far below one half.
void printRecordingTiming(std::FILE* err, const std::string& file, const RecordingTimes& times,
                          CorrelationMethod method, double largestRoundingDistance);

}  // namespace scan
