/*
 * Checks the plain and the fast form of two transform helpers against each other and against
 * values worked out in the test. The spectrum product is compared over random interleaved complex
 * numbers, the block figures over 256 values that each carry two counts plus a small error.
 */
#include "scan/fft_arithmetic.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace scan {
namespace {

TEST(FftArithmetic, ProductMatchesThePlainForm) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> value(-1e5, 1e5);
  // Each bin is a real and an imaginary double, hence 2 * bins values. The results reach 2e10,
  // where neighbouring doubles lie about 4e-6 apart, so the tolerance of 1e-5 leaves room only for
  // rounding.
  for (const std::size_t bins : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{32769}}) {
    std::vector<double> a(2 * bins), b(2 * bins), plain(2 * bins), fast(2 * bins);
    for (std::size_t i = 0; i < 2 * bins; ++i) {
      a[i] = value(random);
      b[i] = value(random);
    }
    multiplySpectraPlain(a.data(), b.data(), plain.data(), bins);
    multiplySpectra(a.data(), b.data(), fast.data(), bins);
    for (std::size_t i = 0; i < 2 * bins; ++i) ASSERT_NEAR(fast[i], plain[i], 1e-5) << bins << " " << i;
    // (1 + 2i)(3 - 4i) = 11 + 2i
    const double x[2] = {1, 2}, y[2] = {3, -4};
    double z[2];
    multiplySpectra(x, y, z, 1);
    EXPECT_EQ(z[0], 11.0);
    EXPECT_EQ(z[1], 2.0);
  }
}

TEST(FftArithmetic, BlockFiguresRoundAndPartThePairsCounts) {
  std::mt19937 random(6);
  std::uniform_int_distribution<int> count(0, 18432);
  std::uniform_real_distribution<double> error(-0.3, 0.3);
  for (int trial = 0; trial < 50; ++trial) {
    std::vector<double> values(256);
    std::array<uint32_t, 2> sum{};
    // One past either end of the range 0 to 18432, so the first count replaces both.
    std::array<int, 2> lowest{18433, 18433}, highest{-1, -1};
    double worst = 0;
    for (double& v : values) {
      // Trial 0: the largest counts; trial 1: exact values; trial 2: a pattern out without a partner.
      const int first = trial == 0 ? 18432 : count(random);
      const int second = trial == 0 ? 18432 : trial == 2 ? 0 : count(random);
      const std::array<int, 2> c{first, second};
      const double e = trial == 1 ? 0.0 : error(random);
      v = c[0] + pairFactor * c[1] + e;
      for (int k = 0; k < 2; ++k) {
        // The largest sum is 256 * 18432 = 4718592, well inside 32 bits.
        sum[k] += static_cast<uint32_t>(c[k]);
        lowest[k] = std::min(lowest[k], c[k]);
        highest[k] = std::max(highest[k], c[k]);
      }
      // Measured on v itself, since adding e to a large number already rounds it.
      worst = std::max(worst, std::fabs(v - std::round(v)));
    }
    std::array<matching::MatchChannel, 2> plain, fast;
    EXPECT_NEAR(blockFiguresOfPairPlain(values.data(), plain[0], plain[1]), worst, 1e-9);
    EXPECT_NEAR(blockFiguresOfPair(values.data(), fast[0], fast[1]), worst, 1e-9);
    for (int k = 0; k < 2; ++k) {
      for (const auto& f : {plain[k], fast[k]}) {
        EXPECT_EQ(f.sumOfCounts, sum[k]) << trial << " " << k;
        EXPECT_EQ(f.minCount, lowest[k]) << trial << " " << k;
        EXPECT_EQ(f.maxCount, highest[k]) << trial << " " << k;
      }
    }
  }
}

}  // namespace
}  // namespace scan
