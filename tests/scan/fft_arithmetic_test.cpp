#include "scan/fft_arithmetic.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace scan {
namespace {

TEST(FftArithmetic, ProductMatchesThePlainForm) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> value(-1e5, 1e5);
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

TEST(FftArithmetic, BlockFiguresRoundToTheNearestCount) {
  std::mt19937 random(6);
  std::uniform_int_distribution<int> count(0, 18432);
  std::uniform_real_distribution<double> error(-0.3, 0.3);
  for (int trial = 0; trial < 50; ++trial) {
    std::vector<double> values(256);
    uint32_t sum = 0;
    int lowest = 18433, highest = -1;
    double worst = 0;
    for (double& v : values) {
      const int c = trial == 0 ? 256 : count(random);
      const double e = trial == 1 ? 0.0 : error(random);
      v = c + e;
      sum += static_cast<uint32_t>(c);
      lowest = std::min(lowest, c);
      highest = std::max(highest, c);
      worst = std::max(worst, std::fabs(e));
    }
    matching::MatchChannel plain, fast;
    EXPECT_NEAR(blockFiguresOfValuesPlain(values.data(), plain), worst, 1e-9);
    EXPECT_NEAR(blockFiguresOfValues(values.data(), fast), worst, 1e-9);
    for (const auto& f : {plain, fast}) {
      EXPECT_EQ(f.sumOfCounts, sum);
      EXPECT_EQ(f.minCount, lowest);
      EXPECT_EQ(f.maxCount, highest);
    }
  }
}

}  // namespace
}  // namespace scan
