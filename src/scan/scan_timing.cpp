/*
 * Formats the --timing lines from figures its callers measured. Only the preparation line looks
 * further: when the engine holds an FFT, it asks where the transform plans came from and where
 * they are kept. A run prints either the preparation or the enrolment line, depending on its
 * detector.
 */
#include "scan/scan_timing.hpp"

#include <optional>

#include "scan/fft_figures.hpp"

namespace scan {

namespace {

const char* methodName(CorrelationMethod method) {
  return method == CorrelationMethod::fft ? "fft" : method == CorrelationMethod::popcount ? "popcount" : "auto";
}

}  // namespace

void printPreparationTiming(std::FILE* err, std::size_t patterns, double seconds, const LevelEngine& engine) {
  const unsigned threads = engine.threads;
  std::fprintf(err, "orvanne-scan: %zu pattern%s prepared in %.3f s; correlation by %s on %u thread%s\n", patterns,
               patterns == 1 ? "" : "s", seconds, methodName(engine.method), threads, threads == 1 ? "" : "s");
  // Without an FFT there are no plans to tell of, and the pointer must be tested before it is
  // dereferenced below.
  if (!engine.fft) return;
  const std::optional<std::filesystem::path> wisdom = fftWisdomPath();
  // There may be no path to keep plans in; the messages then show this text in its place.
  const std::string place = wisdom ? wisdom->string() : "(no cache directory)";
  switch (fftPlanOrigin(*engine.fft)) {
    case FftPlanOrigin::wisdom:
      std::fprintf(err, "orvanne-scan: transform plans read from %s\n", place.c_str());
      break;
    case FftPlanOrigin::measured:
      std::fprintf(err, "orvanne-scan: transform plans measured and kept in %s\n", place.c_str());
      break;
    case FftPlanOrigin::estimated:
      std::fprintf(err, "orvanne-scan: transform plans estimated: %s cannot be written\n", place.c_str());
      break;
  }
}

void printEnrolmentTiming(std::FILE* err, std::size_t patterns, double seconds) {
  std::fprintf(err, "orvanne-scan: %zu pattern%s enrolled for the spectral detector in %.3f s\n", patterns,
               patterns == 1 ? "" : "s", seconds);
}

void printRecordingTiming(std::FILE* err, const std::string& file, const RecordingTimes& times,
                          CorrelationMethod method, double largestRoundingDistance) {
  // The speed is sound over wall time: 600 s of sound in 2 s gives 300 times. A wall time of 0
  // prints 0 instead of dividing by it. The decoding time is a sum over threads, so it can exceed
  // the wall time.
  std::fprintf(err,
               "orvanne-scan: %s: %.1f s of sound in %.3f s (%.0f times real time); decoding %.3f s on its "
               "threads (waited for %.3f s), conditioning %.3f s, correlation %.3f s\n",
               file.c_str(), times.soundSeconds, times.wall, times.wall > 0 ? times.soundSeconds / times.wall : 0.0,
               times.decoding, times.waitedForSound, times.conditioning, times.correlation);
  // Popcount counts in integers and rounds nothing, so the distance has a meaning only for the
  // FFT.
  if (method == CorrelationMethod::fft) {
    std::fprintf(err, "orvanne-scan: %s: largest rounding distance %.1e\n", file.c_str(), largestRoundingDistance);
  }
}

}  // namespace scan
