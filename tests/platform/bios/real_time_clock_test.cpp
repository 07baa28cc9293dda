#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "bios_fixture.hpp"
#include "platform/bios/bios.hpp"
#include "platform/bios/calendar.hpp"

namespace platform {
namespace {

TEST(Calendar, ParsesOnlyRealMomentsInTheOptionFormat) {
  struct Case {
    std::string_view text;
    std::optional<LocalDateTime> moment;
  };
  const Case cases[] = {
      {"2001-11-20T10:12:13", LocalDateTime{2001, 11, 20, 10, 12, 13}},
      {"2000-02-29T23:59:59", LocalDateTime{2000, 2, 29, 23, 59, 59}},
      {"1999-12-31T00:00:00", LocalDateTime{1999, 12, 31, 0, 0, 0}},
      {"2001-02-29T00:00:00", std::nullopt},  // not a leap year
      {"1900-02-29T00:00:00", std::nullopt},  // nor is a century not divisible by 400
      {"2001-04-31T00:00:00", std::nullopt},
      {"2001-13-01T00:00:00", std::nullopt},
      {"2001-00-10T00:00:00", std::nullopt},
      {"2001-11-20T24:00:00", std::nullopt},
      {"2001-11-20T10:60:00", std::nullopt},
      {"2001-11-20T10:12:60", std::nullopt},
      {"2001-11-20 10:12:13", std::nullopt},
      {"2001-11-20T10:12", std::nullopt},
      {"2001-11-20T10:12:13Z", std::nullopt},
      {"20O1-11-20T10:12:13", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseLocalDateTime(c.text), c.moment) << c.text;
}

TEST(Calendar, SecondsCountAcrossDaysMonthsLeapDaysAndYears) {
  struct Case {
    LocalDateTime from;
    int64_t seconds;
    LocalDateTime to;
  };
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
  EXPECT_EQ(toBcd(0), 0x00);
  EXPECT_EQ(toBcd(9), 0x09);
  EXPECT_EQ(toBcd(10), 0x10);
  EXPECT_EQ(toBcd(59), 0x59);
  EXPECT_EQ(toBcd(99), 0x99);
  for (uint8_t value = 0; value < 100; ++value) EXPECT_EQ(fromBcd(toBcd(value)), value);
}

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
  const HostLocalTime before = hostLocalTimeNow();
  Machine machine(ClockMode::virtualTime);
  Bios bios(machine, BiosOptions{});
  const HostLocalTime after = hostLocalTimeNow();
  const int64_t shown = calendarSeconds(bios.localTime());
  EXPECT_GE(shown, calendarSeconds(before.moment));
  EXPECT_LE(shown, calendarSeconds(after.moment));
  // And it runs on machine time from there.
  machine.clock().advanceTo(90 * nanosecondsPerSecond);
  EXPECT_EQ(calendarSeconds(bios.localTime()) - shown, 90);
}

}  // namespace
}  // namespace platform
