#pragma once
// Local date and time as the CMOS real-time clock keeps it: a broken-down calendar moment with no time zone
// and no daylight saving, counted on by whole seconds. The machine's clock starts from the host's local time
// or from a given moment and then runs with machine time, so a run on the virtual clock gets the same stamps
// every time.

#include <cstdint>

#include "platform/machine/machine_time.hpp"

namespace platform {

struct LocalDateTime {
  uint16_t year = 2000;  // 0..9999
  uint8_t month = 1;     // 1..12
  uint8_t day = 1;       // 1..31
  uint8_t hour = 0;      // 0..23
  uint8_t minute = 0;
  uint8_t second = 0;
  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// Seconds from 0000-03-01 00:00:00 of the proleptic Gregorian calendar, and back.
int64_t calendarSeconds(const LocalDateTime& moment);
LocalDateTime dateTimeAtSeconds(int64_t seconds);

// The host's local time now, with the part of the current second already gone.
struct HostLocalTime {
  LocalDateTime moment;
  Nanoseconds intoSecond = 0;
};
HostLocalTime hostLocalTimeNow();

// Two decimal digits in one byte, tens in the high nibble, as the clock chip stores them (0..99).
constexpr uint8_t toBcd(uint8_t value) { return static_cast<uint8_t>(((value / 10) << 4) | (value % 10)); }

}  // namespace platform
