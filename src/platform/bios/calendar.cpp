/*
 * Converts calendar moments to a running count of seconds and back, and reads the host's local
 * time. Both directions count years from March in 400-year eras of 146097 days, so a change to the
 * origin or the month formula in one must be matched in the other.
 */
#include "platform/bios/calendar.hpp"

#include <chrono>
#include <ctime>

namespace platform {

namespace {

constexpr int64_t secondsPerDay = 86400;

// Days since 0000-03-01: the year is counted from March, so the leap day falls at the end of a counted year
// and every month's place follows from one formula.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
  // January and February belong to the counted year before, so January of year 0 becomes year -1;
  // the next line rounds down to era -1, which keeps yearOfEra within 0..399.
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  // 1 April has month index 1: (153 + 2) / 5 = 31, the days of March before it.
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra;
}

int64_t floorDivide(int64_t value, int64_t divisor) {
  // Division truncates toward zero, so -1 by 86400 gives 0; as 0 exceeds -1, the result is lowered
  // to -1.
  const int64_t quotient = value / divisor;
  return quotient * divisor > value ? quotient - 1 : quotient;
}

}  // namespace

int64_t calendarSeconds(const LocalDateTime& moment) {
  return daysFromCivil(moment.year, moment.month, moment.day) * secondsPerDay + moment.hour * 3600 +
         moment.minute * 60 + moment.second;
}

LocalDateTime dateTimeAtSeconds(int64_t seconds) {
  const int64_t days = floorDivide(seconds, secondsPerDay);
  const int64_t ofDay = seconds - days * secondsPerDay;
  const int64_t era = floorDivide(days, 146097);
  const int64_t dayOfEra = days - era * 146097;
  // Takes out the leap days before dividing by 365. On the era's last day, 146096 - 100 + 4 - 1 =
  // 145999 gives year 399; without the final term it would give 400.
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Inverts the month formula: day 31 gives 157 / 153 = 1, April, and the day below comes to 31 -
  // 31 + 1 = 1.
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;  // 0 is March
  const int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  LocalDateTime moment;
  moment.year = static_cast<uint16_t>(year);
  moment.month = static_cast<uint8_t>(month);
  moment.day = static_cast<uint8_t>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  moment.hour = static_cast<uint8_t>(ofDay / 3600);
  moment.minute = static_cast<uint8_t>(ofDay / 60 % 60);
  moment.second = static_cast<uint8_t>(ofDay % 60);
  return moment;
}

HostLocalTime hostLocalTimeNow() {
  const auto now = std::chrono::system_clock::now();
  const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  // Rounding down keeps intoSecond from going negative for a clock set before the epoch.
  const std::time_t whole = static_cast<std::time_t>(floorDivide(sinceEpoch, nanosecondsPerSecond));
  std::tm local{};
  localtime_r(&whole, &local);
  HostLocalTime result;
  result.moment.year = static_cast<uint16_t>(local.tm_year + 1900);
  result.moment.month = static_cast<uint8_t>(local.tm_mon + 1);
  result.moment.day = static_cast<uint8_t>(local.tm_mday);
  result.moment.hour = static_cast<uint8_t>(local.tm_hour);
  result.moment.minute = static_cast<uint8_t>(local.tm_min);
  // A leap second (60) is held at 59 for its duration: the clock chip never shows 60.
  result.moment.second = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
  result.intoSecond = sinceEpoch - static_cast<int64_t>(whole) * nanosecondsPerSecond;
  return result;
}

}  // namespace platform
