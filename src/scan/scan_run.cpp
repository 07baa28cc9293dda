/*
 * Carries one run from its options to its exit status. The patterns are loaded and their problems
 * named, the outputs opened and the chosen detector prepared; then each recording goes through
 * scanRecording, and finishOutputs completes the report, the levels file and the plot. The steps
 * share a ScanContext, which also gathers write failures, so that most of them change the status
 * at the end instead of stopping the scan. Its pointers refer to locals of runScan, which are
 * declared before it and outlive it.
 */
#include "scan/scan_run.hpp"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/sound_file_decoder.hpp"
#include "scan/comparison_start.hpp"
#include "scan/levels_csv.hpp"
#include "scan/recording_scan.hpp"
#include "scan/scan_context.hpp"
#include "scan/scan_timing.hpp"
#include "scan/spectral_search.hpp"
#include "scan/text_formats.hpp"

namespace scan {

namespace {

// A problem costs only its own pattern: each is named here and the run goes on. It is runScan that
// gives up, when no pattern is left.
void reportPatternProblems(const PatternSet& set, const ScanOptions& options, std::FILE* err) {
  for (const PatternProblem& problem : set.problems) {
    const std::string name = "patt" + threeDigits(problem.number) + ".wav";
    switch (problem.kind) {
      case PatternProblemKind::missing:
        std::fprintf(err, "orvanne-scan: pattern %s: no pattern file %s in %s; skipped\n",
                     threeDigits(problem.number).c_str(), name.c_str(), options.patternsDirectory.c_str());
        break;
      case PatternProblemKind::unreadable:
        std::fprintf(err, "orvanne-scan: pattern %s: cannot read %s; skipped\n", threeDigits(problem.number).c_str(),
                     name.c_str());
        break;
      case PatternProblemKind::refused:
        std::fprintf(err,
                     "orvanne-scan: pattern %s is not acceptable (%u rising samples of 18432, 8732..9699 needed); "
                     "skipped\n",
                     threeDigits(problem.number).c_str(), static_cast<unsigned>(problem.balanceCount));
        break;
    }
  }
}

// The masks are handed over as pointers into `set.patterns`, in the set's order, so the set must
// stay unchanged while they are in use.
LevelEngine makeEngine(const PatternSet& set, const ScanOptions& options) {
  if (options.detector == Detector::spectral) {
    // No slope engine, but its thread count still sets how far decoding runs ahead.
    LevelEngine none;
    // hardware_concurrency may return 0 when the count is unknown; the maximum keeps at least one
    // thread.
    none.threads = options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    return none;
  }
  std::vector<const matching::PatternMask*> masks;
  for (const ScanPattern& pattern : set.patterns) masks.push_back(&pattern.mask);
  return makeLevelEngine(masks, options.durationBlocks, options.threads, options.method);
}

// The index counts from 0 and the label from 1: index 0 of 3 files gives "[1/3] " and the name.
std::string progressLabel(std::size_t index, std::size_t count, const std::string& file) {
  return "[" + std::to_string(index + 1) + "/" + std::to_string(count) + "] " + file;
}

// The levels file's header, and its last flush: false when a write of it failed on the way.
bool startLevels(const ScanContext& context) {
  // Without a levels file there is nothing to fail. Only the header is written here; the flush is
  // done in finishOutputs.
  if (!context.outputs.levels) return true;
  std::vector<uint8_t> numbers;
  for (const ScanPattern& pattern : context.set.patterns) numbers.push_back(pattern.number);
  return std::fputs(levelsCsvHeader(numbers).c_str(), context.outputs.levels.get()) >= 0;
}

// What is written once the last recording is done; false when some of it failed (and was named).
bool finishOutputs(ScanContext& context) {
  // The result is gathered instead of returned at the first failure, so a failed report still lets
  // the levels file be flushed and the plot be written, and each failure gets its own message.
  bool ok = true;
  if (!context.report.finish()) {
    std::fprintf(context.err, "orvanne-scan: %s\n", context.report.failureText().c_str());
    ok = false;
  }
  // Buffered rows may fail only when they reach the disk, so the flush is tested as well as the
  // earlier writes. It stands first in the condition so that it is done even when levelsFailed is
  // already set.
  if (context.outputs.levels && (std::fflush(context.outputs.levels.get()) != 0 || context.levelsFailed)) {
    std::fprintf(context.err, "orvanne-scan: cannot write %s\n", context.options.levelsFile->c_str());
    ok = false;
  }
  if (context.outputs.plot) {
    std::vector<PlotPattern> patterns;
    for (const ScanPattern& pattern : context.set.patterns) patterns.push_back({pattern.number, pattern.remarkBytes});
    // runScan sets the `spectral` pointer only for the spectral detector. That scale has a
    // threshold for each pattern, in percent, while the slope scale is made from the one threshold
    // and the comparison length.
    const PlotScale scale =
        context.spectral != nullptr
            ? spectralPlotScale(*context.spectral, context.options.sensitivity)
            : slopePlotScale(patterns.size(), context.options.threshold, context.options.durationBlocks);
    std::string error;
    if (!context.plot.write(context.outputs.plot.get(), patterns, scale, error)) {
      std::fprintf(context.err, "orvanne-scan: cannot write %s: %s\n", context.options.plotFile->c_str(),
                   error.c_str());
      ok = false;
    }
  }
  // A failed check file has no message here, it only turns the result to false.
  return ok && !context.checkFileFailed;
}

}  // namespace

int runScan(const ScanOptions& options, std::FILE* out, std::FILE* err) {
  // Answered before anything is read, so the help works without a patterns directory.
  if (options.help) {
    std::fputs(scanUsage(), out);
    return 0;
  }
  const auto preparationStart = std::chrono::steady_clock::now();
  const bool spectral = options.detector == Detector::spectral;
  const PatternSet set = loadPatternSet(options.patternsDirectory, options.only,
                                        spectral ? PatternAcceptance::any : PatternAcceptance::slope);
  if (!set.ok) {
    std::fprintf(err, "orvanne-scan: %s\n", set.error.c_str());
    return badUseStatus;
  }
  reportPatternProblems(set, options, err);
  noteComparisonLimits(options, set, err);
  // By now the reason for each skipped pattern is on `err`, so this message only has to state the
  // outcome.
  if (set.patterns.empty()) {
    std::fprintf(err, "orvanne-scan: no acceptable pattern to compare in %s\n", options.patternsDirectory.c_str());
    return badUseStatus;
  }
  ScanOutputs outputs;
  // Opening for writing empties a file that exists. This comes after the pattern checks, so a run
  // without a usable pattern leaves the outputs of an earlier run as they were.
  if (!openScanOutputs(options, outputs, err)) return badUseStatus;
  const LevelEngine engine = makeEngine(set, options);
  // For the slope detector this list stays empty, and the search for rivals below then starts no
  // threads.
  const std::vector<detector::SpectralPattern> spectralPatterns =
      spectral ? enrolSpectralPatterns(set, options.threads) : std::vector<detector::SpectralPattern>{};
  // Which patterns are alike is found once for the run, not for every recording.
  const detector::Rivals rivals = spectralRivals(spectralPatterns, options.sensitivity, options.threads);
  if (options.timing) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - preparationStart).count();
    if (spectral) {
      printEnrolmentTiming(err, set.patterns.size(), seconds);
    } else {
      printPreparationTiming(err, set.patterns.size(), seconds, engine);
    }
  }

  ReportWriter report(out, reportLayout(options.format, options.files));
  PlotCollector plot;
  ProgressLine progress = makeProgressLine(err);
  ScanContext context{options, set, engine, outputs, report, plot, progress, err};
  if (spectral) {
    context.spectral = &spectralPatterns;
    context.spectralRivals = &rivals;
  }
  // A failed header does not stop the run: the flag is kept and finishOutputs names the file at
  // the end.
  context.levelsFailed = !startLevels(context);
  report.header();

  const std::vector<std::string> stems = checkFileStems(options.files);
  // The decoding shares the cores with the correlation: it runs ahead while a window is compared. More
  // decoding threads than processors would only hold more decoders in memory.
  platform::DecoderSettings decoding;
  // Asked for 16 threads on 8 processors, the decoder gets 8; with an engine of 4 threads it gets
  // 4.
  decoding.threads = std::min(engine.threads, std::max(1u, std::thread::hardware_concurrency()));
  platform::SoundFileDecoder decoder(options.files, decoding);
  int firstPattern = 0;
  bool unreadable = false;
  // The loop ends early for two reasons only: a pattern number other than 0 came back, or the
  // report can no longer be written. An unreadable recording does not end it.
  for (std::size_t f = 0; f < options.files.size() && firstPattern == 0 && !report.failed(); ++f) {
    const RecordingOutcome outcome =
        scanRecording(context, decoder, f, stems[f], progressLabel(f, options.files.size(), options.files[f]));
    // Once set, the flag stays set, so a readable recording later in the list does not hide an
    // unreadable one.
    unreadable = unreadable || !outcome.readable;
    firstPattern = outcome.firstPattern;
  }
  const bool ok = finishOutputs(context);
  // A failed output outranks the pattern number, but an unreadable recording does not: if one file
  // could not be read and a later one returns pattern 17, the status is 17 as long as the outputs
  // were written.
  if (firstPattern != 0 && ok) return firstPattern;
  return ok && !unreadable ? 0 : badUseStatus;
}

}  // namespace scan
