#include "scan/scan_run.hpp"

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/sound_file.hpp"
#include "scan/check_files.hpp"
#include "scan/coincidence_report.hpp"
#include "scan/coincidences.hpp"
#include "scan/conditioned_input.hpp"
#include "scan/level_engine.hpp"
#include "scan/level_plot.hpp"
#include "scan/levels_csv.hpp"
#include "scan/pattern_set.hpp"
#include "scan/png_file.hpp"
#include "scan/progress_line.hpp"
#include "scan/text_formats.hpp"

namespace scan {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// With --first a recording is correlated a part at a time, so that an early coincidence spares the rest.
constexpr uint32_t firstSearchBlocks = 8192;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;

struct DecodedFile {
  platform::DecodedSound sound;
  double seconds = 0.0;
};

// Decoding (and resampling, for most files) takes one thread per file and, at 44.1 kHz, far longer than the
// correlation: so the next recordings are decoded while the current one is correlated, in order.
struct DecodeAhead {
  DecodeAhead(const std::vector<std::string>& files, unsigned depth) : files(files), depth(depth) {}

  void topUp() {
    while (started < files.size() && pending.size() < depth) {
      pending.push_back(std::async(std::launch::async, [path = files[started]] {
        const Clock::time_point start = Clock::now();
        DecodedFile decoded{platform::decodeSoundFile(path), 0.0};
        decoded.seconds = secondsSince(start);
        return decoded;
      }));
      ++started;
    }
  }

  // Waits for the next recording, reporting now and then while it is still being decoded.
  DecodedFile take(const std::function<void()>& waiting) {
    while (pending.front().wait_for(std::chrono::milliseconds(250)) != std::future_status::ready) waiting();
    DecodedFile decoded = pending.front().get();
    pending.pop_front();
    return decoded;
  }

  const std::vector<std::string>& files;
  unsigned depth;
  std::size_t started = 0;
  std::deque<std::future<DecodedFile>> pending;
};

const char* methodName(CorrelationMethod method) {
  return method == CorrelationMethod::fft ? "fft" : method == CorrelationMethod::popcount ? "popcount" : "auto";
}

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

std::size_t displayColumns(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

int runScan(const ScanOptions& options, std::FILE* out, std::FILE* err) {
  if (options.help) {
    std::fputs(scanUsage(), out);
    return 0;
  }
  const Clock::time_point preparationStart = Clock::now();
  const PatternSet set = loadPatternSet(options.patternsDirectory, options.only);
  if (!set.ok) {
    std::fprintf(err, "orvanne-scan: %s\n", set.error.c_str());
    return badUseStatus;
  }
  reportPatternProblems(set, options, err);
  if (set.patterns.empty()) {
    std::fprintf(err, "orvanne-scan: no acceptable pattern to compare in %s\n", options.patternsDirectory.c_str());
    return badUseStatus;
  }

  // Every output is opened before the first recording, so that a bad name fails at once, not after hours.
  OwnedFile levelsFile;
  if (options.levelsFile) {
    levelsFile.reset(std::fopen(options.levelsFile->c_str(), "w"));
    if (!levelsFile) {
      std::fprintf(err, "orvanne-scan: cannot write %s\n", options.levelsFile->c_str());
      return badUseStatus;
    }
  }
  OwnedFile plotFile;
  if (options.plotFile) {
    plotFile.reset(std::fopen(options.plotFile->c_str(), "wb"));
    if (!plotFile) {
      std::fprintf(err, "orvanne-scan: cannot write %s\n", options.plotFile->c_str());
      return badUseStatus;
    }
  }
  CheckFiles checkFiles;
  if (options.checkFilesDirectory) {
    std::string error;
    if (!openCheckFiles(*options.checkFilesDirectory, checkFiles, error)) {
      std::fprintf(err, "orvanne-scan: %s\n", error.c_str());
      return badUseStatus;
    }
  }

  std::vector<const matching::PatternMask*> masks;
  std::vector<uint8_t> numbers;
  for (const ScanPattern& pattern : set.patterns) {
    masks.push_back(&pattern.mask);
    numbers.push_back(pattern.number);
  }
  const LevelEngine engine = makeLevelEngine(masks, options.durationBlocks, options.threads, options.method);
  if (options.timing) {
    std::fprintf(err, "orvanne-scan: %zu pattern%s prepared in %.3f s; correlation by %s on %u thread%s\n",
                 set.patterns.size(), set.patterns.size() == 1 ? "" : "s", secondsSince(preparationStart),
                 methodName(engine.method), engine.threads, engine.threads == 1 ? "" : "s");
  }

  bool ok = true;
  bool levelsWritten = true;
  if (levelsFile) {
    const std::string header = levelsCsvHeader(numbers);
    levelsWritten = std::fputs(header.c_str(), levelsFile.get()) >= 0;
  }
  ReportLayout layout;
  layout.format = options.format;
  for (const std::string& file : options.files) layout.fileWidth = std::max(layout.fileWidth, displayColumns(file));
  std::fputs(reportHeader(layout).c_str(), out);
  std::size_t rows = 0;

  const std::vector<std::string> stems = checkFileStems(options.files);
  std::vector<std::unique_ptr<LevelTable>> plotTables;
  std::vector<PlotTrack> tracks;
  ProgressLine progress = makeProgressLine(err);
  int firstPattern = 0;
  bool unreadable = false;

  // With --first the scan may end early, and decoding ahead would be wasted (and waited for).
  DecodeAhead decoding(options.files, options.first ? 1 : std::clamp(engine.threads, 1u, 8u));
  for (std::size_t f = 0; f < options.files.size() && firstPattern == 0; ++f) {
    const std::string& file = options.files[f];
    restartProgress(progress);
    std::string label = "[";
    label.append(std::to_string(f + 1)).append("/").append(std::to_string(options.files.size())).append("] ");
    label.append(file);
    decoding.topUp();
    DecodedFile decoded = decoding.take([&] { showProgressText(progress, label + " decoding"); });
    platform::DecodedSound& sound = decoded.sound;
    const double decodeSeconds = decoded.seconds;
    if (!sound.ok) {
      clearProgress(progress);
      std::fprintf(err, "orvanne-scan: %s; skipped\n", sound.error.c_str());
      unreadable = true;
      continue;
    }
    const Clock::time_point conditionStart = Clock::now();
    const ConditionedInput input = conditionInput(std::move(sound.samples));
    const double conditionSeconds = secondsSince(conditionStart);

    const Clock::time_point correlationStart = Clock::now();
    LevelStatistics statistics;
    ChannelStates states;
    std::vector<Coincidence> found;
    auto table = std::make_unique<LevelTable>();
    table->patterns = static_cast<uint16_t>(masks.size());
    uint32_t scanned = 0;
    // Without --first the recording is one part; with it, parts until the first coincidence.
    const uint32_t part = options.first ? firstSearchBlocks : std::max<uint32_t>(input.blocks, 1);
    while (scanned < input.blocks && (found.empty() || !options.first)) {
      const uint32_t count = std::min(part, input.blocks - scanned);
      const auto report = [&](double done) {
        showProgress(progress, label,
                     (static_cast<double>(scanned) + done * count) / static_cast<double>(input.blocks));
      };
      LevelStatistics partStatistics;
      LevelTable levels = computeLevels(engine, input, scanned, count,
                                        progress.enabled ? ProgressReport(report) : ProgressReport(), &partStatistics);
      statistics.largestRoundingDistance =
          std::max(statistics.largestRoundingDistance, partStatistics.largestRoundingDistance);
      const std::vector<Coincidence> partFound = findCoincidences(levels, options.threshold, states, options.first);
      found.insert(found.end(), partFound.begin(), partFound.end());
      const uint32_t kept = options.first && !found.empty() ? found.front().block - scanned + 1 : count;
      levels.levels.resize(static_cast<std::size_t>(kept) * table->patterns);
      if (table->levels.empty()) {
        table->levels = std::move(levels.levels);
      } else {
        table->levels.insert(table->levels.end(), levels.levels.begin(), levels.levels.end());
      }
      table->blocks += kept;
      scanned += kept;
    }
    const double correlationSeconds = secondsSince(correlationStart);
    clearProgress(progress);

    for (const Coincidence& c : found) {
      const ScanPattern& pattern = set.patterns[c.channel];
      const CoincidenceRow row{file, c.block, pattern.number, pattern.remark, c.level};
      std::fputs(reportRow(layout, row, rows++).c_str(), out);
      if (checkFiles.dos && !writeScanCheckFile(checkFiles, input, c.block, pattern.number, stems[f])) {
        std::string path = *options.checkFilesDirectory + "/" + checkFilePath(pattern.number, stems[f], c.block);
        std::replace(path.begin(), path.end(), '\\', '/');
        std::fprintf(err, "orvanne-scan: cannot write the check file %s\n", path.c_str());
        ok = false;
      }
    }
    std::fflush(out);
    if (levelsFile && !writeLevelsCsvRows(levelsFile.get(), file, *table, table->blocks)) levelsWritten = false;
    if (options.timing) {
      std::fprintf(err,
                   "orvanne-scan: %s: %.1f s of sound; decoding %.3f s, conditioning %.3f s, correlation %.3f s "
                   "(%.0f times real time)\n",
                   file.c_str(), input.blocks / 24.0, decodeSeconds, conditionSeconds, correlationSeconds,
                   correlationSeconds > 0 ? input.blocks / 24.0 / correlationSeconds : 0.0);
      if (engine.method == CorrelationMethod::fft) {
        // How far the transforms' values came from integers: the margin of the rounding, which must stay
        // far below one half.
        std::fprintf(err, "orvanne-scan: %s: largest rounding distance %.1e\n", file.c_str(),
                     statistics.largestRoundingDistance);
      }
    }
    if (options.first && !found.empty()) firstPattern = set.patterns[found.front().channel].number;
    if (plotFile) {
      tracks.push_back({file, table.get(), table->blocks, found});
      plotTables.push_back(std::move(table));
    }
  }
  std::fputs(reportFooter(layout, rows).c_str(), out);
  std::fflush(out);

  if (levelsFile && (std::fflush(levelsFile.get()) != 0 || !levelsWritten)) {
    std::fprintf(err, "orvanne-scan: cannot write %s\n", options.levelsFile->c_str());
    ok = false;
  }
  if (plotFile) {
    std::vector<PlotPattern> plotPatterns;
    for (const ScanPattern& pattern : set.patterns) plotPatterns.push_back({pattern.number, pattern.remarkBytes});
    const IndexedPicture picture = drawLevelPlot(plotPatterns, tracks, options.threshold, options.durationBlocks);
    std::string error;
    if (!writePng(plotFile.get(), picture, error)) {
      std::fprintf(err, "orvanne-scan: cannot write %s: %s\n", options.plotFile->c_str(), error.c_str());
      ok = false;
    }
  }
  if (firstPattern != 0) return firstPattern;
  return ok && !unreadable ? 0 : badUseStatus;
}

}  // namespace scan
