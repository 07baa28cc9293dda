/*
 * Multiplies spectra, and splits the inverse transform's values into the sum, minimum and maximum
 * of two patterns' counts. Each operation has a plain form and a 256-bit one; the two public
 * functions at the end pick between them by a processor check made once. The plain product also
 * finishes what the vector loop leaves over, so a change to the arithmetic has to be made in both
 * forms.
 */
#include "scan/fft_arithmetic.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace scan {

namespace {

// Between 2^52 and 2^53 neighbouring doubles are 1 apart, so adding this constant rounds a small
// value to an integer and subtracting it again leaves that integer: 5.3 becomes 5. The 2^51 part
// keeps slightly negative values in that range too. Floating-point options that let the compiler
// reorder sums would cancel the pair and lose the rounding.
constexpr double roundingShift = 6755399441055744.0;  // 2^52 + 2^51

struct Extremes {
  int32_t sum = 0;
  // Starting from the opposite ends lets the first value replace both. `store` is meaningful only
  // after at least one `add`, as these starting values do not fit 16 bits.
  int32_t lowest = INT32_MAX;
  int32_t highest = INT32_MIN;
  void add(int32_t v) {
    sum += v;
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  void store(matching::MatchChannel& figures) const {
    figures.sumOfCounts = static_cast<uint32_t>(sum);
    figures.minCount = static_cast<uint16_t>(lowest);
    figures.maxCount = static_cast<uint16_t>(highest);
  }
};

}  // namespace

void multiplySpectraPlain(const double* a, const double* b, double* product, std::size_t bins) {
  for (std::size_t k = 0; k < 2 * bins; k += 2) {
    // Both parts are computed before either is stored, so `product` may be the same array as `a`
    // or `b`.
    const double re = a[k] * b[k] - a[k + 1] * b[k + 1];
    const double im = a[k] * b[k + 1] + a[k + 1] * b[k];
    product[k] = re;
    product[k + 1] = im;
  }
}

double blockFiguresOfPairPlain(const double* values, matching::MatchChannel& low, matching::MatchChannel& high) {
  double worst = 0.0;
  Extremes first, second;
  for (std::size_t u = 0; u < 256; ++u) {
    // Round to nearest by the 2^52 + 2^51 addition: exact for values far beyond 2^31.
    const double r = (values[u] + roundingShift) - roundingShift;
    // The caller's measure of how reliable the counts are: a distance near one half would mean
    // that a value may have gone to the wrong integer.
    worst = std::max(worst, std::fabs(values[u] - r));
    const auto both = static_cast<int32_t>(r);
    // Counts 100 and 3 arrive as 100 + 3 x 32768 = 98404; the low 15 bits give back 100 and the
    // shift gives 3. The split works only while the first count stays below 32768.
    first.add(both & ((1 << pairShift) - 1));
    second.add(both >> pairShift);
  }
  first.store(low);
  second.store(high);
  return worst;
}

namespace {

#if defined(__x86_64__)
// Two complex numbers a vector: (ar br - ai bi, ai br + ar bi) from the real parts of b duplicated, the
// imaginary parts duplicated, and a with its halves swapped.
__attribute__((target("avx2,fma"))) void multiplyAvx2(const double* a, const double* b, double* product,
                                                      std::size_t bins) {
  std::size_t k = 0;
  for (; k + 2 <= bins; k += 2) {
    const __m256d x = _mm256_loadu_pd(a + 2 * k);
    const __m256d y = _mm256_loadu_pd(b + 2 * k);
    const __m256d yRe = _mm256_movedup_pd(y);
    const __m256d yIm = _mm256_permute_pd(y, 0xF);
    const __m256d xSwapped = _mm256_permute_pd(x, 0x5);
    // The instruction subtracts in the even places and adds in the odd ones, which gives the real
    // and the imaginary part in one step.
    _mm256_storeu_pd(product + 2 * k, _mm256_fmaddsub_pd(x, yRe, _mm256_mul_pd(xSwapped, yIm)));
  }
  // `k` counts complex numbers, hence the factor 2 on the pointers. An odd number of bins, such as
  // the 2049 of a 4096-point transform, leaves one for the plain form.
  multiplySpectraPlain(a + 2 * k, b + 2 * k, product + 2 * k, bins - k);
}

// The conversion rounds to nearest (the processor's default rounding), four values a vector.
__attribute__((target("avx2"))) double pairFiguresAvx2(const double* values, matching::MatchChannel& low,
                                                       matching::MatchChannel& high) {
  // Only the sign bit is set in -0.0, so clearing that bit in a difference gives its absolute
  // value.
  const __m256d signBits = _mm256_set1_pd(-0.0);
  const __m128i lowBits = _mm_set1_epi32((1 << pairShift) - 1);
  __m256d worst = _mm256_setzero_pd();
  __m128i sum[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
  // Index 0 is the low pattern and index 1 the high one. Each of the four lanes follows 64 of the
  // 256 values, and the lanes are combined only after the loop.
  __m128i lowest[2] = {_mm_set1_epi32(INT32_MAX), _mm_set1_epi32(INT32_MAX)};
  __m128i highest[2] = {_mm_set1_epi32(INT32_MIN), _mm_set1_epi32(INT32_MIN)};
  for (int u = 0; u < 256; u += 4) {
    const __m256d v = _mm256_loadu_pd(values + u);
    const __m128i r = _mm256_cvtpd_epi32(v);
    worst = _mm256_max_pd(worst, _mm256_andnot_pd(signBits, _mm256_sub_pd(v, _mm256_cvtepi32_pd(r))));
    // This shift brings in zeros where the plain form's keeps the sign. They agree because the
    // packed values are not negative and stay below 2^31.
    const __m128i counts[2] = {_mm_and_si128(r, lowBits), _mm_srli_epi32(r, pairShift)};
    for (int k = 0; k < 2; ++k) {
      sum[k] = _mm_add_epi32(sum[k], counts[k]);
      lowest[k] = _mm_min_epi32(lowest[k], counts[k]);
      highest[k] = _mm_max_epi32(highest[k], counts[k]);
    }
  }
  alignas(32) std::array<double, 4> w;
  _mm256_store_pd(w.data(), worst);
  matching::MatchChannel* figures[2] = {&low, &high};
  for (int k = 0; k < 2; ++k) {
    alignas(16) std::array<int32_t, 4> s, lo, hi;
    _mm_store_si128(reinterpret_cast<__m128i*>(s.data()), sum[k]);
    _mm_store_si128(reinterpret_cast<__m128i*>(lo.data()), lowest[k]);
    _mm_store_si128(reinterpret_cast<__m128i*>(hi.data()), highest[k]);
    // The lanes cannot overflow on the way: even 256 counts of 18432 add up to only 4,718,592.
    figures[k]->sumOfCounts = static_cast<uint32_t>(s[0] + s[1] + s[2] + s[3]);
    figures[k]->minCount = static_cast<uint16_t>(std::min({lo[0], lo[1], lo[2], lo[3]}));
    figures[k]->maxCount = static_cast<uint16_t>(std::max({hi[0], hi[1], hi[2], hi[3]}));
  }
  return std::max({w[0], w[1], w[2], w[3]});
}

// Both features are required because the product uses fused multiply-add as well as 256-bit
// vectors, and one answer serves both public functions.
bool hasAvx2() {
  static const bool available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  }();
  return available;
}
#endif

}  // namespace

void multiplySpectra(const double* a, const double* b, double* product, std::size_t bins) {
#if defined(__x86_64__)
  // The vector forms are compiled for instructions the rest of the program does not assume, so
  // they may be reached only behind this check.
  if (hasAvx2()) return multiplyAvx2(a, b, product, bins);
#endif
  multiplySpectraPlain(a, b, product, bins);
}

double blockFiguresOfPair(const double* values, matching::MatchChannel& low, matching::MatchChannel& high) {
#if defined(__x86_64__)
  if (hasAvx2()) return pairFiguresAvx2(values, low, high);
#endif
  return blockFiguresOfPairPlain(values, low, high);
}

}  // namespace scan
