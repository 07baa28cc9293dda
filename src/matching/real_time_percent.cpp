#include "matching/real_time_percent.hpp"

#include <limits>

namespace matching {

uint16_t percentOfRealTime(uint32_t startTime, uint32_t nowTime) {
  constexpr uint32_t ceiling = std::numeric_limits<uint16_t>::max();
  // Modulo 2^32, so an interval across a wrap of the time value comes out right.
  const uint32_t interval = nowTime - startTime;
  if (interval == 0) {
    return static_cast<uint16_t>(ceiling);
  }
  const uint32_t quotient = blockPeriodPercentClocks / interval;
  if (quotient < 5) {
    return 0;
  }
  const uint32_t percent = quotient - 5;
  return static_cast<uint16_t>(percent > ceiling ? ceiling : percent);
}

}  // namespace matching
