/*
 * Feeds one recording's windows to the spectral detector and returns a score table and event rows
 * for each. The constructor registers an observer that writes every frame's scores into the table
 * `table_` points to, so scan and finish set that pointer before feeding and clear it afterwards.
 * Events that the detector returns become rows in take, while keep stores the sound for heard().
 * Windows must come in recording order with finish last, because the detector, nextBlock_ and
 * heard_ carry their state from one call to the next.
 */
#include "scan/spectral_search.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <thread>

#include "matching/conditioning.hpp"

namespace scan {

namespace {

constexpr int64_t blockSamples = static_cast<int64_t>(matching::blockSamples);
// A window's corrected samples begin this many blocks before its first block, as the capture ring would.
constexpr uint32_t blocksBefore = matching::captureRingSamples / matching::blockSamples - 1;

// The end is exclusive: with 256 samples a block, a window ending at sample 18432 gives 18432 /
// 256 - 1 = block 71. An end inside a block rounds down to the last whole one.
uint32_t blockOf(int64_t windowEnd) { return static_cast<uint32_t>(windowEnd / blockSamples - 1); }

// each(i) for i in 0..count, spread over up to `threads` threads (0: one per processor).
template <typename Each>
void forEachOnThreads(std::size_t count, unsigned threads, const Each& each) {
  const unsigned workers = std::max(1u, threads == 0 ? std::thread::hardware_concurrency() : threads);
  std::vector<std::future<void>> work;
  // Thread w takes the items w, w + workers and so on: of 10 items on 4 threads, the first takes
  // 0, 4 and 8. Each index goes to exactly one thread, so `each` may write its own element without
  // a lock.
  for (unsigned w = 0; w < workers && w < count; ++w) {
    work.push_back(std::async(std::launch::async, [&, w] {
      for (std::size_t i = w; i < count; i += workers) each(i);
    }));
  }
  // get() waits for the thread and passes on an exception it threw.
  for (std::future<void>& done : work) done.get();
}

}  // namespace

// Clamped first, so that the result fits the byte: 0.876 gives 88, 1.2 gives 100 and -0.1 gives 0.
uint8_t scorePercent(double score) { return static_cast<uint8_t>(std::lround(std::clamp(score, 0.0, 1.0) * 100.0)); }

std::vector<detector::SpectralPattern> enrolSpectralPatterns(const PatternSet& set, unsigned threads) {
  // Sized before the threads start: each fills its own element and the vector never reallocates
  // under them.
  std::vector<detector::SpectralPattern> patterns(set.patterns.size());
  forEachOnThreads(patterns.size(), threads, [&](std::size_t p) {
    patterns[p] = detector::enrolPattern(set.patterns[p].number, set.patterns[p].samples);
  });
  return patterns;
}

detector::Rivals spectralRivals(const std::vector<detector::SpectralPattern>& patterns, int sensitivity,
                                unsigned threads) {
  // Each thread replaces a whole inner vector. Sharing one vector<bool> between threads would be a
  // data race, because neighbouring bits lie in the same byte.
  std::vector<std::vector<bool>> heard(patterns.size());
  forEachOnThreads(patterns.size(), threads, [&](std::size_t played) {
    heard[played] = detector::heardOnRecordingOf(patterns, sensitivity, played);
  });
  return detector::rivalsFrom(heard);
}

PlotScale spectralPlotScale(const std::vector<detector::SpectralPattern>& patterns, int sensitivity) {
  PlotScale scale;
  for (const detector::SpectralPattern& p : patterns) {
    // Rounded by the same function as the scores, so that both lie on one scale in the plot.
    scale.thresholds.push_back(scorePercent(detector::thresholdAt(p.derived, sensitivity)));
  }
  scale.fullLevel = 100;
  scale.settings = "spectral, sensitivity " + std::to_string(sensitivity) + ", scores in %";
  return scale;
}

SpectralSearch::SpectralSearch(const std::vector<detector::SpectralPattern>& patterns, const detector::Rivals& rivals,
                               int sensitivity, bool stopAtFirst)
    : detector_(patterns, {.sensitivity = sensitivity, .rivals = rivals}), stopAtFirst_(stopAtFirst) {
  for (const detector::SpectralPattern& p : patterns) numbers_.push_back(p.number);
  heard_.corrected.assign(std::size_t{blocksBefore} * matching::blockSamples, 0);  // the ring, cleared
  // The observer holds `this`, so a search must stay where it was constructed; a copy or a moved
  // object would still fill the old one's table.
  detector_.observeFrames([this](int64_t windowEnd, std::span<const double> scores) {
    const uint32_t block = blockOf(windowEnd);
    // Without a table, or for a block outside it, the scores are dropped. Rows lie one after
    // another: with firstBlock 95 and 3 patterns, block 97 starts at element (97 - 95) * 3 = 6.
    if (table_ == nullptr || block < table_->firstBlock || block >= table_->firstBlock + table_->blocks) return;
    const std::size_t row = static_cast<std::size_t>(block - table_->firstBlock) * table_->patterns;
    for (std::size_t p = 0; p < scores.size(); ++p) table_->levels[row + p] = scorePercent(scores[p]);
  });
}

// `end` is exclusive and counts from the recording's start. With windows of 96 blocks, the first
// call gets 95 and holds blocks 0..94, the second gets 191 and holds 95..190, and finish adds
// block 191. An end not past nextBlock_ gives an empty table.
WindowLevels SpectralSearch::startWindow(uint32_t end) {
  WindowLevels window;
  window.levels.firstBlock = nextBlock_;
  window.levels.blocks = end > nextBlock_ ? end - nextBlock_ : 0;
  window.levels.patterns = static_cast<uint16_t>(numbers_.size());
  window.levels.levels.assign(static_cast<std::size_t>(window.levels.blocks) * numbers_.size(), 0);
  nextBlock_ += window.levels.blocks;
  return window;
}

void SpectralSearch::take(std::vector<detector::DetectionEvent> events, WindowLevels& window) {
  for (const detector::DetectionEvent& e : events) {
    if (finished_) break;
    // The channel is the pattern's place in the scan's order, not its number: with patterns 5, 17
    // and 40, an event of 17 gets channel 1.
    const auto channel = static_cast<uint16_t>(std::find(numbers_.begin(), numbers_.end(), e.pattern) - numbers_.begin());
    window.found.push_back({blockOf(e.peakSample), channel, scorePercent(e.peakScore)});
    finished_ = stopAtFirst_;
  }
  // Events arrive in the order they end, so the rows are put in order of their peaks. This holds
  // within one window only: a later window may still bring an earlier peak.
  std::sort(window.found.begin(), window.found.end(), [](const Coincidence& a, const Coincidence& b) {
    return a.block != b.block ? a.block < b.block : a.channel < b.channel;
  });
}

// An event is closed at most a minute and 6 s after its peak; the 71 blocks before the peak make its check file.
// The events a window closed may have peaked that long before the window began, so the window is kept whole
// with that much before it: a window longer than what is kept would otherwise lose its own events' sound.
void SpectralSearch::keep(std::span<const int16_t> samples) {
  heard_.corrected.insert(heard_.corrected.end(), samples.begin(), samples.end());
  const auto windowBlocks = static_cast<uint32_t>(samples.size() / matching::blockSamples);
  heard_.blocks += windowBlocks;
  constexpr uint32_t keptBlocks = 75 * 24 + blocksBefore;
  const uint32_t needed = keptBlocks + windowBlocks;
  const uint32_t held = static_cast<uint32_t>(heard_.corrected.size() / matching::blockSamples);
  // Trimming waits until another keptBlocks have piled up, so the long move in erase is not paid
  // at every window. If blocksBefore is 71 and a window has 96 blocks, keptBlocks is 1871 and
  // needed 1967, and the cut back to 1967 comes once more than 3838 are held.
  if (held > needed + keptBlocks) {
    const uint32_t drop = held - needed;
    heard_.corrected.erase(heard_.corrected.begin(),
                           heard_.corrected.begin() + static_cast<std::ptrdiff_t>(drop * matching::blockSamples));
    // firstBlock moves along with the cut, so that a block number still finds its samples;
    // `blocks` remains the total heard so far.
    heard_.firstBlock += drop;
  }
}

WindowLevels SpectralSearch::scan(const ConditionedInput& input) {
  const auto start = std::chrono::steady_clock::now();
  // Its last block's score comes with the next window's first frame.
  WindowLevels window = startWindow(input.blocks - 1);
  table_ = &window.levels;
  // The lead-in belongs to blocks before this window. Feeding it again would repeat sound and
  // shift every later sample position.
  const std::span<const int16_t> samples =
      std::span(input.corrected).subspan(std::size_t{blocksBefore} * matching::blockSamples);
  take(detector_.feed(samples), window);
  keep(samples);
  // The pointer refers to a local table, so it must not outlast this call.
  table_ = nullptr;
  seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return window;
}

WindowLevels SpectralSearch::finish() {
  const auto start = std::chrono::steady_clock::now();
  WindowLevels window = startWindow(heard_.blocks);
  table_ = &window.levels;
  const std::vector<int16_t> silence(matching::blockSamples, 0);
  // The silence is not passed to keep, so heard_ still ends with the recording, and its own block
  // lies outside the table. It has to be fed before the flush, which closes the events still open.
  take(detector_.feed(silence), window);
  take(detector_.flush(), window);
  table_ = nullptr;
  seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return window;
}

}  // namespace scan
