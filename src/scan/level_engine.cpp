#include "scan/level_engine.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "matching/match_level.hpp"
#include "scan/popcount_figures.hpp"

namespace scan {

namespace {

// One item of work: a run of blocks against a run of patterns.
struct WorkItem {
  uint32_t first = 0;
  uint32_t count = 0;
  uint16_t firstPattern = 0;
  uint16_t patternCount = 0;
};

// Enough items to keep every thread busy until the end (several per thread, so that a slow one does not hold
// up the others), but never so small that setting an item up costs noticeably.
std::vector<WorkItem> cutWork(const LevelEngine& engine, uint32_t first, uint32_t count) {
  const auto patterns = static_cast<uint16_t>(engine.masks.size());
  const uint32_t wanted = 4 * engine.threads;
  uint32_t segmentBlocks = 0;
  uint16_t groupSize = patterns;
  if (engine.method == CorrelationMethod::fft) {
    // The string's transform is shared by the patterns of an item, so patterns are split only when the
    // segments alone leave threads idle: every further group transforms each segment once more. Whole passes
    // (several transforms) where there are enough of them.
    segmentBlocks = fftPassBlocks(*engine.fft);
    if ((count + segmentBlocks - 1) / segmentBlocks < wanted) segmentBlocks = fftSegmentBlocks(*engine.fft);
    const uint32_t segments = (count + segmentBlocks - 1) / segmentBlocks;
    const uint32_t groups = std::clamp<uint32_t>((engine.threads + segments - 1) / std::max<uint32_t>(segments, 1),
                                                 1, std::max<uint16_t>(patterns, 1));
    groupSize = static_cast<uint16_t>((patterns + groups - 1) / groups);
    // Whole pairs: two patterns share a transform.
    groupSize = static_cast<uint16_t>(groupSize + groupSize % 2);
  } else {
    // The kernel takes twelve patterns at a time; the history is set up once per item.
    const uint32_t channelGroups = (patterns + matching::channelCount - 1) / matching::channelCount;
    groupSize = static_cast<uint16_t>(std::min<std::size_t>(patterns, matching::channelCount));
    const uint32_t perGroup = (wanted + channelGroups - 1) / std::max<uint32_t>(channelGroups, 1);
    segmentBlocks = std::clamp<uint32_t>((count + perGroup - 1) / std::max<uint32_t>(perGroup, 1), 16, 1024);
  }
  std::vector<WorkItem> items;
  for (uint32_t b = 0; b < count; b += segmentBlocks) {
    for (uint16_t p = 0; p < patterns; p = static_cast<uint16_t>(p + groupSize)) {
      items.push_back({first + b, std::min(segmentBlocks, count - b), p,
                       static_cast<uint16_t>(std::min<uint32_t>(groupSize, patterns - p))});
    }
  }
  return items;
}

}  // namespace

CorrelationMethod chooseMethod(std::size_t patterns) {
  // The transform of the string is shared by all patterns, so the FFT's cost per pattern is one product and
  // one inverse transform.
  return patterns >= fftFromPatterns ? CorrelationMethod::fft : CorrelationMethod::popcount;
}

LevelEngine makeLevelEngine(std::vector<const matching::PatternMask*> masks, uint16_t durationBlocks,
                            unsigned threads, CorrelationMethod method) {
  LevelEngine engine;
  engine.masks = std::move(masks);
  engine.durationBlocks = durationBlocks;
  engine.threads = threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
  engine.method = method == CorrelationMethod::automatic ? chooseMethod(engine.masks.size()) : method;
  if (engine.method == CorrelationMethod::fft) {
    engine.fft = makeFftCorrelator(engine.masks, durationBlocks);
  }
  return engine;
}

LevelTable computeLevels(const LevelEngine& engine, const ConditionedInput& input, uint32_t first, uint32_t count,
                         const ProgressReport& progress, LevelStatistics* statistics) {
  LevelTable table;
  table.firstBlock = first;
  table.blocks = count;
  table.patterns = static_cast<uint16_t>(engine.masks.size());
  table.levels.assign(static_cast<std::size_t>(count) * table.patterns, 0);
  if (count == 0 || table.patterns == 0) return table;

  const std::vector<WorkItem> items = cutWork(engine, first, count);
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};
  std::mutex finished;
  std::condition_variable allDone;
  const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(engine.threads, items.size()));
  std::vector<double> worst(threads, 0.0);

  const auto work = [&](unsigned thread) {
    FftWorkspaceHandle workspace;
    if (engine.method == CorrelationMethod::fft) workspace = makeFftWorkspace(*engine.fft);
    std::vector<matching::MatchChannel> figures;
    for (std::size_t i = next++; i < items.size(); i = next++) {
      const WorkItem& item = items[i];
      figures.assign(static_cast<std::size_t>(item.count) * item.patternCount, matching::MatchChannel{});
      if (engine.method == CorrelationMethod::fft) {
        worst[thread] = std::max(worst[thread], fftFigures(*engine.fft, *workspace, input, item.first, item.count,
                                                           item.firstPattern, item.patternCount, figures));
      } else {
        const std::span<const matching::PatternMask* const> masks(engine.masks.data() + item.firstPattern,
                                                                   item.patternCount);
        popcountFigures(input, masks, engine.durationBlocks, item.first, item.count, figures);
      }
      for (uint32_t b = 0; b < item.count; ++b) {
        for (uint16_t j = 0; j < item.patternCount; ++j) {
          table.levels[static_cast<std::size_t>(item.first - first + b) * table.patterns + item.firstPattern + j] =
              matching::matchLevel(figures[static_cast<std::size_t>(b) * item.patternCount + j],
                                   engine.durationBlocks);
        }
      }
      if (++done == items.size()) {
        const std::lock_guard<std::mutex> lock(finished);
        allDone.notify_all();
      }
    }
  };

  {
    std::vector<std::jthread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work, t);
    if (!progress) {
      work(0);
    } else {
      // The calling thread reports; the pool does the work.
      pool.emplace_back(work, 0);
      std::unique_lock<std::mutex> lock(finished);
      while (!allDone.wait_for(lock, std::chrono::milliseconds(250), [&] { return done == items.size(); })) {
        progress(static_cast<double>(done) / static_cast<double>(items.size()));
      }
    }
  }
  if (statistics != nullptr) {
    statistics->largestRoundingDistance = *std::max_element(worst.begin(), worst.end());
  }
  return table;
}

}  // namespace scan
