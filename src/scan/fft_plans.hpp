#pragma once
// The two transforms of one size that the fast convolution runs, as FFTW plans. A measured plan runs a third
// faster than an estimated one but takes seconds to find, so it is found once per machine and kept in FFTW's
// wisdom under the user's cache directory ($XDG_CACHE_HOME, else ~/.cache: orvanne/fftw-wisdom). Where the
// wisdom can be neither read nor written, the plans are estimated. Every plan computes the same transform; the
// values differ only in rounding far below what the counts' rounding to integers absorbs, so the figures are
// the same whichever plan ran.
//
// FFTW's planner is not thread-safe: every planner call of the process goes through this unit, one at a time.
// Processes share the wisdom file safely: it is written to a temporary file beside it and renamed over it.

#include <fftw3.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace scan {

enum class FftPlanOrigin : uint8_t {
  wisdom,     // measured on an earlier run, read from the wisdom file
  measured,   // measured now, and the wisdom file written
  estimated,  // the wisdom file could not be written: estimated plans
};

struct FftPlans {
  fftw_plan forward = nullptr;  // real string of `size` values to its half spectrum
  fftw_plan inverse = nullptr;  // half spectrum back to `size` real values
  FftPlanOrigin origin = FftPlanOrigin::estimated;
};

// Where the wisdom is kept: $XDG_CACHE_HOME/orvanne/fftw-wisdom when that is an absolute path, else
// $HOME/.cache/orvanne/fftw-wisdom; nothing without either.
std::optional<std::filesystem::path> fftWisdomPath();

// Plans for transforms of `size` values between the given buffers (any buffers from fftw_alloc_* of these
// lengths serve later). Measuring overwrites the buffers.
FftPlans makeFftPlans(uint32_t size, double* string, fftw_complex* spectrum, fftw_complex* product, double* counts);
void destroyFftPlans(FftPlans& plans);

}  // namespace scan
