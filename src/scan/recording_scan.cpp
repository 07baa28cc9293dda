#include "scan/recording_scan.hpp"

#include <algorithm>
#include <chrono>

#include "scan/coincidence_actions.hpp"
#include "scan/coincidence_search.hpp"
#include "scan/conditioned_input.hpp"
#include "scan/levels_csv.hpp"
#include "scan/scan_timing.hpp"

namespace scan {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The recording is compared a window of blocks at a time, so that with --first an early coincidence spares
// the rest.
constexpr uint32_t windowBlocks = 8192;

}  // namespace

RecordingOutcome scanRecording(ScanContext& context, const std::string& file, const std::string& stem,
                               const std::string& label, DecodeAhead& decoding) {
  const Clock::time_point start = Clock::now();
  restartProgress(context.progress);
  DecodedFile decoded = decoding.take([&] { showProgressText(context.progress, label + " decoding"); });
  RecordingTimes times;
  times.decoding = decoded.seconds;
  if (!decoded.sound.ok) {
    clearProgress(context.progress);
    std::fprintf(context.err, "orvanne-scan: %s; skipped\n", decoded.sound.error.c_str());
    return {false, 0};
  }
  const Clock::time_point conditionStart = Clock::now();
  const ConditionedInput input = conditionInput(std::move(decoded.sound.samples));
  times.conditioning = secondsSince(conditionStart);

  const ScanOptions& options = context.options;
  const bool plotting = context.outputs.plot != nullptr;
  if (plotting) context.plot.startRecording(file, static_cast<uint16_t>(context.set.patterns.size()));
  CoincidenceSearch search(context.engine, options.threshold, options.first);
  int firstPattern = 0;
  for (uint32_t scanned = 0; scanned < input.blocks && !search.finished();) {
    const uint32_t count = std::min(windowBlocks, input.blocks - scanned);
    const auto report = [&](double done) {
      showProgress(context.progress, label,
                   (static_cast<double>(scanned) + done * count) / static_cast<double>(input.blocks));
    };
    const WindowLevels window =
        search.scan(input, scanned, count, context.progress.enabled ? ProgressReport(report) : ProgressReport());
    actOnCoincidences(context, file, stem, input, window.found);
    if (context.outputs.levels &&
        !writeLevelsCsvRows(context.outputs.levels.get(), file, window.levels, window.levels.blocks)) {
      context.levelsFailed = true;
    }
    if (plotting) context.plot.add(window.levels, window.found);
    if (search.finished()) firstPattern = context.set.patterns[window.found.front().channel].number;
    scanned += window.levels.blocks;
  }
  clearProgress(context.progress);
  context.report.flush();
  times.correlation = search.correlationSeconds();
  times.soundSeconds = input.blocks / 24.0;
  times.wall = secondsSince(start) + times.decoding;
  if (options.timing) {
    printRecordingTiming(context.err, file, times, context.engine.method, search.largestRoundingDistance());
  }
  return {true, firstPattern};
}

}  // namespace scan
