#include "scan/fft_figures.hpp"

#include <fftw3.h>

#include <algorithm>
#include <array>

#include "scan/fft_arithmetic.hpp"
#include "scan/fft_plans.hpp"

namespace scan {

namespace {

// A pattern's transform starts on a 64-byte boundary, as the transforms' own buffers do.
std::size_t spectrumStride(uint32_t fftSize) { return (fftSize / 2 + 1 + 3) / 4 * 4; }

}  // namespace

struct FftCorrelator {
  uint32_t size = 0;
  uint16_t durationBlocks = 0;
  uint32_t segmentBlocks = 0;
  std::size_t stride = 0;
  std::size_t patterns = 0;
  fftw_complex* spectra = nullptr;  // conjugated transforms of the pairs of masks, `stride` apart
  FftPlans plans;
};

struct FftWorkspace {
  double* string = nullptr;
  fftw_complex* stringSpectra = nullptr;  // one per segment of a pass, `stride` apart
  fftw_complex* product = nullptr;
  double* counts = nullptr;
};

void FftCorrelatorDeleter::operator()(FftCorrelator* correlator) const {
  if (correlator == nullptr) return;
  destroyFftPlans(correlator->plans);
  fftw_free(correlator->spectra);
  delete correlator;
}

void FftWorkspaceDeleter::operator()(FftWorkspace* workspace) const {
  if (workspace == nullptr) return;
  fftw_free(workspace->string);
  fftw_free(workspace->stringSpectra);
  fftw_free(workspace->product);
  fftw_free(workspace->counts);
  delete workspace;
}

FftWorkspaceHandle makeFftWorkspace(const FftCorrelator& correlator) {
  FftWorkspaceHandle workspace(new FftWorkspace);
  workspace->string = fftw_alloc_real(correlator.size);
  workspace->stringSpectra = fftw_alloc_complex(correlator.stride * fftSegmentsPerPass);
  workspace->product = fftw_alloc_complex(correlator.stride);
  workspace->counts = fftw_alloc_real(correlator.size);
  return workspace;
}

FftCorrelatorHandle makeFftCorrelator(std::span<const matching::PatternMask* const> masks, uint16_t durationBlocks,
                                      uint32_t fftSize) {
  FftCorrelatorHandle correlator(new FftCorrelator);
  FftCorrelator& c = *correlator;
  const uint32_t maskBits = matching::recordBits * std::min<uint32_t>(durationBlocks, matching::historyRecords);
  // A transform must hold the mask and at least one block's offsets beside it.
  while (fftSize < maskBits + matching::recordBits) fftSize *= 2;
  c.size = fftSize;
  c.durationBlocks = durationBlocks;
  c.segmentBlocks = (fftSize - maskBits + 1) / matching::recordBits;
  c.stride = spectrumStride(fftSize);
  c.patterns = masks.size();
  const std::size_t pairs = (c.patterns + 1) / 2;
  c.spectra = fftw_alloc_complex(c.stride * std::max<std::size_t>(pairs, 1));

  const FftWorkspaceHandle scratch = makeFftWorkspace(c);
  c.plans = makeFftPlans(fftSize, scratch->string, scratch->stringSpectra, scratch->product, scratch->counts);

  // Pair j is patterns 2j and 2j + 1, the second one's bits worth 2^15 (scan/fft_arithmetic.hpp); an odd
  // pattern out stands alone.
  for (std::size_t j = 0; j < pairs; ++j) {
    double* bits = scratch->string;
    std::fill(bits, bits + fftSize, 0.0);
    const matching::PatternMask* high = 2 * j + 1 < c.patterns ? masks[2 * j + 1] : nullptr;
    for (uint32_t q = 0; q < maskBits; ++q) {
      bits[q] = (matching::stringBit(*masks[2 * j], q) ? 1.0 : 0.0) +
                (high != nullptr && matching::stringBit(*high, q) ? pairFactor : 0.0);
    }
    fftw_complex* spectrum = c.spectra + j * c.stride;
    fftw_execute_dft_r2c(c.plans.forward, bits, spectrum);
    // A correlation, not a convolution: the string's transform is multiplied by the mask's conjugate. The
    // inverse transform is unnormalised; 1/F, a power of two, is taken into the mask's transform exactly.
    const double scale = 1.0 / static_cast<double>(fftSize);
    for (std::size_t k = 0; k < fftSize / 2 + 1; ++k) {
      spectrum[k][0] *= scale;
      spectrum[k][1] *= -scale;
    }
  }
  return correlator;
}

uint32_t fftSegmentBlocks(const FftCorrelator& correlator) { return correlator.segmentBlocks; }

uint32_t fftPassBlocks(const FftCorrelator& correlator) { return correlator.segmentBlocks * fftSegmentsPerPass; }

FftPlanOrigin fftPlanOrigin(const FftCorrelator& correlator) { return correlator.plans.origin; }

namespace {

// The blocks one transform covers, and where their offsets begin in the conditioned string.
struct Segment {
  uint32_t first = 0;
  uint32_t count = 0;
  std::size_t origin = 0;
};

// Offsets run from the newest block of the segment (the string starts with the newest block): block b's 256
// offsets begin at 256 (blocks - 1 - b).
Segment segmentOf(const ConditionedInput& input, uint32_t first, uint32_t count) {
  return Segment{first, count, static_cast<std::size_t>(input.blocks - (first + count)) * matching::recordBits};
}

void transformString(const FftCorrelator& c, const ConditionedInput& input, const Segment& segment, double* x,
                     fftw_complex* spectrum) {
  const std::size_t stringBits = input.bits.size() * 16;
  for (uint32_t i = 0; i < c.size; i += 16) {
    const std::size_t at = segment.origin + i;
    const uint16_t word = at < stringBits ? input.bits[at / 16] : 0;
    for (uint32_t t = 0; t < 16; ++t) x[i + t] = static_cast<double>((word >> t) & 1u);
  }
  fftw_execute_dft_r2c(c.plans.forward, x, spectrum);
}

}  // namespace

double fftFigures(const FftCorrelator& correlator, FftWorkspace& workspace, const ConditionedInput& input,
                  uint32_t first, uint32_t count, uint16_t firstPattern, uint16_t patternCount,
                  std::span<matching::MatchChannel> figures) {
  const FftCorrelator& c = correlator;
  std::array<Segment, fftSegmentsPerPass> segments{};
  uint32_t segmentCount = 0;
  for (uint32_t b = first; b < first + count; b += c.segmentBlocks, ++segmentCount) {
    const Segment segment = segmentOf(input, b, std::min(c.segmentBlocks, first + count - b));
    segments[segmentCount] = segment;
    transformString(c, input, segment, workspace.string, workspace.stringSpectra + segmentCount * c.stride);
  }

  // Pair by pair, and each pair's transform against every segment while it is in the cache: the pairs'
  // transforms, far more than the cache holds when there are many patterns, come from memory once a pass.
  double worst = 0.0;
  const std::size_t bins = c.size / 2 + 1;
  double* product = &workspace.product[0][0];
  const uint32_t end = firstPattern + patternCount;
  for (uint32_t j = firstPattern / 2; 2 * j < end; ++j) {
    const double* pair = &c.spectra[static_cast<std::size_t>(j) * c.stride][0];
    for (uint32_t s = 0; s < segmentCount; ++s) {
      const Segment& segment = segments[s];
      multiplySpectra(&workspace.stringSpectra[s * c.stride][0], pair, product, bins);
      fftw_execute_dft_c2r(c.plans.inverse, workspace.product, workspace.counts);
      for (uint32_t i = 0; i < segment.count; ++i) {
        const uint32_t block = segment.first + i;
        const double* values =
            workspace.counts + (static_cast<std::size_t>(input.blocks - 1 - block) * 256 - segment.origin);
        std::array<matching::MatchChannel, 2> both;
        worst = std::max(worst, blockFiguresOfPair(values, both[0], both[1]));
        // A range may start or end inside a pair: only its own patterns are given.
        for (uint32_t k = 0; k < 2; ++k) {
          const uint32_t pattern = 2 * j + k;
          if (pattern < firstPattern || pattern >= end) continue;
          figures[static_cast<std::size_t>(block - first) * patternCount + (pattern - firstPattern)] = both[k];
        }
      }
    }
  }
  return worst;
}

}  // namespace scan
