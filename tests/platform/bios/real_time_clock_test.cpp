/*
 * Checks the calendar arithmetic, the BCD conversion and the BIOS clock services built on them. A
 * date becomes a linear count of seconds and back, which lets elapsed machine time be added across
 * days, months and years. The clock tests advance virtual time by hand and read the result through
 * the BIOS, so they take no real time.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "bios_fixture.hpp"
#include "platform/bios/bios.hpp"
#include "platform/bios/calendar.hpp"

namespace platform {
namespace {

TEST(Calendar, SecondsCountAcrossDaysMonthsLeapDaysAndYears) {
  struct Case {
    LocalDateTime from;
    int64_t seconds;
    LocalDateTime to;
  };
  // The leap year cases cover both century rules: 2000 has a 29 February, while 2100 goes straight
  // to 1 March. 2004 needs 366 days to reach the next January, and the -1 case steps backwards
  // over a month's end.
  const Case cases[] = {
      {{2001, 11, 20, 23, 59, 59}, 1, {2001, 11, 21, 0, 0, 0}},
      {{2001, 11, 30, 12, 0, 0}, 86400, {2001, 12, 1, 12, 0, 0}},
      {{2001, 12, 31, 23, 0, 0}, 3600, {2002, 1, 1, 0, 0, 0}},
      {{2000, 2, 28, 23, 59, 59}, 1, {2000, 2, 29, 0, 0, 0}},
      {{2100, 2, 28, 23, 59, 59}, 1, {2100, 3, 1, 0, 0, 0}},
      {{2004, 1, 1, 0, 0, 0}, 366LL * 86400, {2005, 1, 1, 0, 0, 0}},
      {{2001, 3, 1, 0, 0, 0}, -1, {2001, 2, 28, 23, 59, 59}},
      {{1999, 12, 31, 23, 59, 59}, 1, {2000, 1, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dateTimeAtSeconds(calendarSeconds(c.from) + c.seconds), c.to)
        << c.from.year << "-" << int(c.from.month) << "-" << int(c.from.day) << " + " << c.seconds;
  }
}

TEST(Calendar, BcdHoldsTwoDigitsANibbleEach) {
  // 59, for example, gives 5 * 16 + 9 = 89, which is 0x59.
  for (uint8_t value = 0; value < 100; ++value) {
    EXPECT_EQ(toBcd(value), (value / 10) * 16 + value % 10) << int(value);
  }
}

// The expected fields are BCD, so 10:12:13 is written 0x10, 0x12, 0x13, and the year 2001 is split
// into century 0x20 and year 0x01.
struct RtcCase {
  const char* name;
  LocalDateTime start;
  Nanoseconds elapsed;
  RtcTime time;
  RtcDate date;
};

TEST(RealTimeClock, GivesTimeAndDateInBcdRunningOnMachineTimeFromItsStart) {
  const RtcCase cases[] = {
      {"at the start", {2001, 11, 20, 10, 12, 13}, 0, {0x10, 0x12, 0x13, 0}, {0x20, 0x01, 0x11, 0x20}},
      {"a second is whole only when it is over", {2001, 11, 20, 10, 12, 13}, 999'999'999,
       {0x10, 0x12, 0x13, 0}, {0x20, 0x01, 0x11, 0x20}},
      {"an hour later", {2001, 11, 20, 10, 12, 13}, 3600 * nanosecondsPerSecond, {0x11, 0x12, 0x13, 0},
       {0x20, 0x01, 0x11, 0x20}},
      {"across midnight", {2001, 11, 20, 23, 59, 58}, 3 * nanosecondsPerSecond, {0x00, 0x00, 0x01, 0},
       {0x20, 0x01, 0x11, 0x21}},
      {"into a new century", {1999, 12, 31, 23, 59, 59}, nanosecondsPerSecond, {0x00, 0x00, 0x00, 0},
       {0x20, 0x00, 0x01, 0x01}},
      {"morning of the 5th", {2002, 3, 5, 9, 5, 7}, 0, {0x09, 0x05, 0x07, 0}, {0x20, 0x02, 0x03, 0x05}},
  };
  for (const RtcCase& c : cases) {
    SCOPED_TRACE(c.name);
    Machine machine(ClockMode::virtualTime);
    Bios bios(machine, testing::startingAt(c.start));
    // Machine time begins at 0, so the absolute time given here equals the time elapsed since the
    // start moment.
    machine.clock().advanceTo(c.elapsed);
    const RtcTime time = bios.readRtcTime();
    EXPECT_EQ(time.hours, c.time.hours);
    EXPECT_EQ(time.minutes, c.time.minutes);
    EXPECT_EQ(time.seconds, c.time.seconds);
    EXPECT_EQ(time.daylightSaving, 0);
    const RtcDate date = bios.readRtcDate();
    EXPECT_EQ(date.century, c.date.century);
    EXPECT_EQ(date.year, c.date.year);
    EXPECT_EQ(date.month, c.date.month);
    EXPECT_EQ(date.day, c.date.day);
  }
}

TEST(RealTimeClock, WithoutAStartTimeItShowsTheHostsLocalTime) {
  // The host's clock may pass into a new second while the BIOS is being built, so the shown time
  // is held between two readings instead of compared with one.
  const HostLocalTime before = hostLocalTimeNow();
  Machine machine(ClockMode::virtualTime);
  Bios bios(machine, BiosOptions{});
  const HostLocalTime after = hostLocalTimeNow();
  const int64_t shown = calendarSeconds(bios.localTime());
  EXPECT_GE(shown, calendarSeconds(before.moment));
  EXPECT_LE(shown, calendarSeconds(after.moment));
  // And it runs on machine time from there.
  machine.clock().advanceTo(90 * nanosecondsPerSecond);
  // Exactly 90 holds whatever fraction of a second the start had, because whole seconds leave that
  // fraction unchanged.
  EXPECT_EQ(calendarSeconds(bios.localTime()) - shown, 90);
}

}  // namespace
}  // namespace platform
