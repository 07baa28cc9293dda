#include "platform/bios/calendar.hpp"

#include <chrono>
#include <ctime>

namespace platform {

namespace {

constexpr int64_t secondsPerDay = 86400;

bool isLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

uint8_t daysInMonth(int64_t year, uint8_t month) {
  constexpr uint8_t lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : lengths[month - 1];
}

// Days since 0000-03-01: the year is counted from March, so the leap day falls at the end of a counted year
// and every month's place follows from one formula.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra;
}

int64_t floorDivide(int64_t value, int64_t divisor) {
  const int64_t quotient = value / divisor;
  return quotient * divisor > value ? quotient - 1 : quotient;
}

// Fixed-width digits at text[at..at+count); nothing but '0'..'9' counts.
std::optional<unsigned> digits(std::string_view text, size_t at, size_t count) {
  unsigned value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return value;
}

}  // namespace

bool isValidDateTime(const LocalDateTime& moment) {
  return moment.year <= 9999 && moment.month >= 1 && moment.month <= 12 && moment.day >= 1 &&
         moment.day <= daysInMonth(moment.year, moment.month) && moment.hour < 24 && moment.minute < 60 &&
         moment.second < 60;
}

std::optional<LocalDateTime> parseLocalDateTime(std::string_view text) {
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  const auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
  const auto hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  const LocalDateTime moment{static_cast<uint16_t>(*year),  static_cast<uint8_t>(*month),
                             static_cast<uint8_t>(*day),    static_cast<uint8_t>(*hour),
                             static_cast<uint8_t>(*minute), static_cast<uint8_t>(*second)};
  if (!isValidDateTime(moment)) return std::nullopt;
  return moment;
}

int64_t calendarSeconds(const LocalDateTime& moment) {
  return daysFromCivil(moment.year, moment.month, moment.day) * secondsPerDay + moment.hour * 3600 +
         moment.minute * 60 + moment.second;
}

LocalDateTime dateTimeAtSeconds(int64_t seconds) {
  const int64_t days = floorDivide(seconds, secondsPerDay);
  const int64_t ofDay = seconds - days * secondsPerDay;
  const int64_t era = floorDivide(days, 146097);
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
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
