#include "matching/real_time_percent.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace matching {
namespace {

struct PercentCase {
  uint32_t start;
  uint32_t now;
  uint16_t percent;
};

TEST(PercentOfRealTime, QuotientOfOneBlockPeriodLessFive) {
  const std::vector<PercentCase> cases = {
      {1000, 1000 + 49715, 95},        // just one block period: 100 - 5
      {0, 24857, 195},                 // half a block period
      {0xFFFFFF00u, 49715 - 256, 95},  // the time value wrapped between the readings
      {0, 828597, 1},                  // quotient 6
      {0, 994316, 0},                  // quotient 5 gives 0
      {0, 1242895, 0},                 // quotient 4 would be negative: 0
      {7, 6, 0},                       // nearly 2^32 clocks
      {0, 76, 65410},                  // the last interval whose figure fits 16 bits exactly
      {0, 75, 65535},                  // above that the figure holds at 65535 instead of wrapping
      {0, 1, 65535},
      {12345, 12345, 65535},  // a block within one timer clock: no division by zero
  };
  for (const PercentCase& c : cases) {
    EXPECT_EQ(percentOfRealTime(c.start, c.now), c.percent) << c.start << " .. " << c.now;
  }
}

}  // namespace
}  // namespace matching
