#pragma once
// The levels of every pattern for every block of a recording, on all cores. The work is cut into items of
// consecutive blocks and groups of patterns; each item writes only its own part of the table, and its figures
// are integers computed the same way whatever thread runs it, so the table never depends on the number of
// threads or on their timing.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "matching/bit_strings.hpp"
#include "scan/conditioned_input.hpp"
#include "scan/fft_figures.hpp"
#include "scan/scan_options.hpp"

namespace scan {

// levels[(block - firstBlock) * patterns + pattern], patterns in the order of the masks.
struct LevelTable {
  uint32_t firstBlock = 0;
  uint32_t blocks = 0;
  uint16_t patterns = 0;
  std::vector<uint8_t> levels;

  uint8_t level(uint32_t block, uint16_t pattern) const {
    return levels[static_cast<std::size_t>(block - firstBlock) * patterns + pattern];
  }
};

// What one scan compares, made once for all its recordings.
struct LevelEngine {
  std::vector<const matching::PatternMask*> masks;
  uint16_t durationBlocks = 72;
  unsigned threads = 1;
  CorrelationMethod method = CorrelationMethod::popcount;  // never automatic once made
  FftCorrelatorHandle fft;                                  // with the FFT method
};

// Chooses the method when asked to (from the measured speeds of both on the number of patterns) and makes the
// patterns' transforms for the FFT. threads 0: one per processor.
LevelEngine makeLevelEngine(std::vector<const matching::PatternMask*> masks, uint16_t durationBlocks,
                            unsigned threads, CorrelationMethod method);

// From this many patterns on the FFT is faster than the kernel. bench/scan_bench.cpp measures both: the FFT
// is ahead from one pattern on, on one core and on all, from ten seconds of sound to an hour (about three
// times at twelve patterns); the kernel is ahead only on all cores for recordings under a minute, where both
// take a few milliseconds.
inline constexpr std::size_t fftFromPatterns = 1;

// The method `automatic` stands for with this many patterns.
CorrelationMethod chooseMethod(std::size_t patterns);

// Called on the calling thread, a few times a second while the work goes on, with the part done (0..1).
using ProgressReport = std::function<void(double)>;

struct LevelStatistics {
  double largestRoundingDistance = 0.0;  // FFT only: how far any value came from its integer
};

// Levels of blocks first .. first + count - 1 of the recording.
LevelTable computeLevels(const LevelEngine& engine, const ConditionedInput& input, uint32_t first, uint32_t count,
                         const ProgressReport& progress = {}, LevelStatistics* statistics = nullptr);

}  // namespace scan
