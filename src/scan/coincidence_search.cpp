/*
 * Computes the levels of one window of blocks and searches them for coincidences. The same
 * detection states, rounding maximum and time total serve every call, so results depend on the
 * windows scanned before.
 */
#include "scan/coincidence_search.hpp"

#include <algorithm>
#include <chrono>

namespace scan {

CoincidenceSearch::CoincidenceSearch(const LevelEngine& engine, uint8_t threshold, bool stopAtFirst)
    : engine_(engine), threshold_(threshold), stopAtFirst_(stopAtFirst) {}

WindowLevels CoincidenceSearch::scan(const ConditionedInput& input, uint32_t first, uint32_t count,
                                     const ProgressReport& progress) {
  const auto start = std::chrono::steady_clock::now();
  WindowLevels window;
  LevelStatistics statistics;
  window.levels = computeLevels(engine_, input, first, count, progress, &statistics);
  // The statistics start afresh for each window, so the largest value of the whole search is kept
  // here.
  largestRoundingDistance_ = std::max(largestRoundingDistance_, statistics.largestRoundingDistance);
  window.found = findCoincidences(window.levels, threshold_, states_, stopAtFirst_);
  if (stopAtFirst_ && !window.found.empty()) {
    // The levels end with the block of the coincidence, as the program ends there.
    window.levels.blocks = window.found.front().block - first + 1;
    // Blocks are counted from the window's start: with first = 100 and a coincidence in block 104,
    // 5 blocks of levels remain.
    window.levels.levels.resize(static_cast<std::size_t>(window.levels.blocks) * window.levels.patterns);
    finished_ = true;
  }
  correlationSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return window;
}

}  // namespace scan
