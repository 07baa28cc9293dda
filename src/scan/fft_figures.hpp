#pragma once
// The block figures by fast convolution. The 256 counts of block b are the AND-counts of a mask with the
// conditioned string at 256 consecutive bit offsets, and every block has offsets of its own: the counts of a
// whole recording are one cross-correlation of two bit strings, C[o] = sum over q of mask[q] x string[o + q],
// which an FFT computes for many blocks at once. Overlap-save in double precision: a transform of F bits of
// the string gives F - 256 D + 1 exact offsets. Two patterns share a transform, the second one's mask scaled by
// 2^15: every value is an integer of at most 604,012,544 whose rounding error stays many orders below one
// half, so rounding and parting it gives the same two counts the popcount kernel gives.
//
// The string's transform serves every pattern of a segment; a pair of patterns costs one product and one
// inverse transform. The pairs' transforms are made once per scan.

#include <cstdint>
#include <memory>
#include <span>

#include "matching/bit_strings.hpp"
#include "matching/channels.hpp"
#include "scan/conditioned_input.hpp"
#include "scan/fft_plans.hpp"

namespace scan {

inline constexpr uint32_t defaultFftSize = 65536;
inline constexpr uint32_t fftSegmentsPerPass = 4;

// The plans and the patterns' transforms: read-only once made, shared by all threads. Made and freed on one
// thread, as the planner requires.
struct FftCorrelator;
struct FftCorrelatorDeleter {
  void operator()(FftCorrelator* correlator) const;
};
using FftCorrelatorHandle = std::unique_ptr<FftCorrelator, FftCorrelatorDeleter>;

// One thread's buffers.
struct FftWorkspace;
struct FftWorkspaceDeleter {
  void operator()(FftWorkspace* workspace) const;
};
using FftWorkspaceHandle = std::unique_ptr<FftWorkspace, FftWorkspaceDeleter>;

// fftSize: a power of two; doubled until it holds the mask (256 D bits) and one block more.
FftCorrelatorHandle makeFftCorrelator(std::span<const matching::PatternMask* const> masks, uint16_t durationBlocks,
                                      uint32_t fftSize = defaultFftSize);
FftWorkspaceHandle makeFftWorkspace(const FftCorrelator& correlator);

// The most blocks one transform covers, and one pass of fftFigures (several transforms of the string, each
// pattern's transform taken against all of them in turn).
uint32_t fftSegmentBlocks(const FftCorrelator& correlator);
uint32_t fftPassBlocks(const FftCorrelator& correlator);

// Whether the plans came from the wisdom file, were measured now, or were estimated (scan/fft_plans.hpp).
FftPlanOrigin fftPlanOrigin(const FftCorrelator& correlator);

// Figures of blocks first .. first + count - 1 (count at most fftPassBlocks) for the patterns
// firstPattern .. firstPattern + patternCount - 1 of the correlator, into `figures` (count x patternCount,
// block by block). Result: the largest distance of a transformed value from its integer, the margin by which
// the rounding is exact.
double fftFigures(const FftCorrelator& correlator, FftWorkspace& workspace, const ConditionedInput& input,
                  uint32_t first, uint32_t count, uint16_t firstPattern, uint16_t patternCount,
                  std::span<matching::MatchChannel> figures);

}  // namespace scan
