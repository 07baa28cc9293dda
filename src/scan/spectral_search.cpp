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

uint32_t blockOf(int64_t windowEnd) { return static_cast<uint32_t>(windowEnd / blockSamples - 1); }

}  // namespace

uint8_t scorePercent(double score) { return static_cast<uint8_t>(std::lround(std::clamp(score, 0.0, 1.0) * 100.0)); }

std::vector<detector::SpectralPattern> enrolSpectralPatterns(const PatternSet& set, unsigned threads) {
  const unsigned workers = std::max(1u, threads == 0 ? std::thread::hardware_concurrency() : threads);
  std::vector<detector::SpectralPattern> patterns(set.patterns.size());
  std::vector<std::future<void>> work;
  for (unsigned w = 0; w < workers && w < patterns.size(); ++w) {
    work.push_back(std::async(std::launch::async, [&, w] {
      for (std::size_t p = w; p < patterns.size(); p += workers) {
        patterns[p] = detector::enrolPattern(set.patterns[p].number, set.patterns[p].samples);
      }
    }));
  }
  for (std::future<void>& done : work) done.get();
  return patterns;
}

PlotScale spectralPlotScale(const std::vector<detector::SpectralPattern>& patterns, int sensitivity) {
  PlotScale scale;
  for (const detector::SpectralPattern& p : patterns) {
    scale.thresholds.push_back(scorePercent(detector::thresholdAt(p.derived, sensitivity)));
  }
  scale.fullLevel = 100;
  scale.settings = "spectral, sensitivity " + std::to_string(sensitivity) + ", scores in %";
  return scale;
}

SpectralSearch::SpectralSearch(const std::vector<detector::SpectralPattern>& patterns, int sensitivity,
                               bool stopAtFirst)
    : detector_(patterns, {.sensitivity = sensitivity}), stopAtFirst_(stopAtFirst) {
  for (const detector::SpectralPattern& p : patterns) numbers_.push_back(p.number);
  detector_.observeFrames([this](int64_t windowEnd, std::span<const double> scores) {
    const uint32_t block = blockOf(windowEnd);
    if (table_ == nullptr || block < table_->firstBlock || block >= table_->firstBlock + table_->blocks) return;
    const std::size_t row = static_cast<std::size_t>(block - table_->firstBlock) * table_->patterns;
    for (std::size_t p = 0; p < scores.size(); ++p) table_->levels[row + p] = scorePercent(scores[p]);
  });
}

std::vector<uint8_t> SpectralSearch::thresholds() const {
  std::vector<uint8_t> percent;
  for (std::size_t p = 0; p < numbers_.size(); ++p) percent.push_back(scorePercent(detector_.threshold(p)));
  return percent;
}

void SpectralSearch::take(std::vector<detector::DetectionEvent> events, WindowLevels& window) {
  for (const detector::DetectionEvent& e : events) {
    if (finished_) break;
    const auto channel = static_cast<uint16_t>(std::find(numbers_.begin(), numbers_.end(), e.pattern) - numbers_.begin());
    window.found.push_back({blockOf(e.peakSample), channel, scorePercent(e.peakScore)});
    finished_ = stopAtFirst_;
  }
}

WindowLevels SpectralSearch::scan(const ConditionedInput& input, uint32_t first, uint32_t count) {
  const auto start = std::chrono::steady_clock::now();
  WindowLevels window;
  window.levels.firstBlock = first;
  window.levels.blocks = count;
  window.levels.patterns = static_cast<uint16_t>(numbers_.size());
  window.levels.levels.assign(static_cast<std::size_t>(count) * numbers_.size(), 0);
  table_ = &window.levels;
  // A block's score is known one frame after its end, so the block after the window is heard too; after the
  // recording's last block, a block of silence stands in for it.
  const uint32_t through = std::min(first + count + 1, input.blocks);
  const std::span<const int16_t> samples(input.corrected);
  take(detector_.feed(samples.subspan(static_cast<std::size_t>(fedBlocks_) * matching::blockSamples,
                                      static_cast<std::size_t>(through - fedBlocks_) * matching::blockSamples)),
       window);
  fedBlocks_ = through;
  if (first + count == input.blocks && !finished_) {
    const std::vector<int16_t> silence(matching::blockSamples, 0);
    take(detector_.feed(silence), window);
    take(detector_.flush(), window);
  }
  table_ = nullptr;
  std::sort(window.found.begin(), window.found.end(),
            [](const Coincidence& a, const Coincidence& b) { return a.block != b.block ? a.block < b.block : a.channel < b.channel; });
  seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return window;
}

}  // namespace scan
