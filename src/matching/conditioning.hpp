#pragma once
// Conditioning of the input: the block handler removes the DC offset from each 256-sample block, keeps the
// corrected samples in the capture ring, smooths them and codes them as one slope bit per sample. Whole
// patterns and the manager's trace go through the same smoothing and slope coder, with the same states.

#include <cstddef>
#include <cstdint>
#include <span>

#include "matching/bit_strings.hpp"

namespace matching {

inline constexpr std::size_t blockSamples = 256;          // 1/24 s at 6144 Hz
inline constexpr std::size_t captureRingSamples = 18432;  // 3.0 s
inline constexpr uint16_t blocksPerMean = 24;             // 6144 samples: the mean is renewed once a second

struct DcEstimate {
  int16_t captureMean = 0;  // subtracted from every incoming sample
  int32_t captureSum = 0;   // raw samples since the last update
  uint16_t blocksToMean = blocksPerMean;
};

// The last 3.0 s of corrected input, oldest first from ringPosition on; check files are cut from it.
struct CaptureRing {
  std::array<int16_t, captureRingSamples> samples{};
  uint16_t ringPosition = 0;  // where the next block goes, a multiple of 256
};

// The filter's memory of its last two input values.
struct SmoothingState {
  int16_t older = 32767;
  int16_t previous = 32767;
};

struct SlopeState {
  uint16_t lastSample = 0;
};

// One instance of each lives as long as the program; every caller of the filter and the coder shares them.
struct ConditioningState {
  DcEstimate dcEstimate;
  CaptureRing captureRing;
  SmoothingState smoothing;
  SlopeState slope;
};

// The block path: DC correction into the ring and the block, smoothing, slope bits into `blockBits`.
void conditionBlock(std::span<int16_t, blockSamples> block, ConditioningState& state, BlockBits& blockBits);

// Its first part alone, DC correction into the ring and the block: all that a listener to the corrected samples
// needs. The smoothing and slope states are left as they were.
void correctBlock(std::span<int16_t, blockSamples> block, ConditioningState& state);

// Smooths the run in place: two passes of the 1/4, 1/2, 1/4 filter, both from the state as it stood on entry;
// the state is left as pass 2 leaves it.
void smoothSamples(std::span<int16_t> samples, SmoothingState& state);

// Codes groups of 16 samples into 16-bit words, a 1 where a sample is above its predecessor as an UNSIGNED
// 16-bit number. Group 0 goes into the last word of `destination`, group G - 1 into the first; the group count G
// is the number of destination words, limited to the whole groups that `samples` holds.
void codeSlopeBits(std::span<const int16_t> samples, std::span<uint16_t> destination, SlopeState& state);

// Restarts the estimate from a known mean (the comparison screen does so whenever it draws its status panel).
void resetDcEstimate(DcEstimate& estimate, int16_t mean);

}  // namespace matching
