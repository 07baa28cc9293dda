/*
 * Turns the clock's BCD fields into fixed-position text. The functions that take the BIOS read the
 * clock and hand the values to the formatting functions, which write straight into the caller's
 * bytes. Digits and month names go in at set offsets, so the bytes between them keep what the
 * caller put there, apart from one colon that is written here.
 */
#include "storage/clock_stamps.hpp"

namespace storage {

namespace {

// 0x59 gives '5' here and '9' from the units; a nibble above 9 would give a character past '9'.
uint8_t tensDigit(uint8_t bcd) { return static_cast<uint8_t>('0' + (bcd >> 4)); }
uint8_t unitsDigit(uint8_t bcd) { return static_cast<uint8_t>('0' + (bcd & 0x0F)); }
// Hours and days are shown without a leading zero.
uint8_t tensDigitOrBlank(uint8_t bcd) { return (bcd >> 4) == 0 ? static_cast<uint8_t>(' ') : tensDigit(bcd); }

void putBlankedTwoDigits(std::span<uint8_t> at, uint8_t bcd) {
  at[0] = tensDigitOrBlank(bcd);
  at[1] = unitsDigit(bcd);
}

// The `MonthNames` entry of a BCD month 1..12. The clock's month indexes the table; a value outside 1..12 would
// read past it, so it gives four blanks instead.
void putMonth(std::span<uint8_t> at, uint8_t monthBcd) {
  // 0x11 gives month 11, so characters 40..43 of the table are copied: " Nov".
  const int month = (monthBcd >> 4) * 10 + (monthBcd & 0x0F);
  for (int i = 0; i < 4; ++i)
    at[static_cast<size_t>(i)] =
        month >= 1 && month <= 12 ? monthNames[static_cast<size_t>((month - 1) * 4 + i)] : static_cast<uint8_t>(' ');
}

// Century 0x20 and year 0x01 give "2001".
void putYear(std::span<uint8_t> at, const platform::RtcDate& date) {
  putTwoDigits(at, date.century);
  putTwoDigits(at.subspan(2), date.year);
}

}  // namespace

void putTwoDigits(std::span<uint8_t> at, uint8_t bcd) {
  at[0] = tensDigit(bcd);
  at[1] = unitsDigit(bcd);
}

void putTimeDate(std::span<uint8_t, 22> stamp, const platform::RtcTime& time, const platform::RtcDate& date) {
  putBlankedTwoDigits(stamp.subspan(1), time.hours);
  putTwoDigits(stamp.subspan(4), time.minutes);
  putTwoDigits(stamp.subspan(7), time.seconds);
  putBlankedTwoDigits(stamp.subspan(10), date.day);
  // The month entry brings its own blank at position 12, which parts it from the day.
  putMonth(stamp.subspan(12), date.month);
  putYear(stamp.subspan(17), date);
}

void putCreationDate(std::span<uint8_t, creationStampSize> stamp, const platform::RtcTime& time, const platform::RtcDate& date) {
  putBlankedTwoDigits(stamp.subspan(0), time.hours);
  // The colon is written because the template is blank here, whereas the 22-byte stamp relies on
  // colons the caller supplies.
  stamp[2] = ':';
  putTwoDigits(stamp.subspan(3), time.minutes);
  putBlankedTwoDigits(stamp.subspan(7), date.day);
  putMonth(stamp.subspan(9), date.month);
  putYear(stamp.subspan(14), date);
}

// 20 November at 10:12 gives 11201012; with no year or seconds in it, the name repeats within a
// minute and from year to year.
void putCheckFileName(std::span<uint8_t, checkFileNameSize> name, const platform::RtcDate& date, const platform::RtcTime& time) {
  putTwoDigits(name.subspan(0), date.month);
  putTwoDigits(name.subspan(2), date.day);
  putTwoDigits(name.subspan(4), time.hours);
  putTwoDigits(name.subspan(6), time.minutes);
}

void stampTimeDate(const platform::Bios& bios, std::span<uint8_t, 22> stamp) {
  const platform::RtcTime time = bios.readRtcTime();
  const platform::RtcDate date = bios.readRtcDate();
  putTimeDate(stamp, time, date);
}

void stampCreationDate(const platform::Bios& bios, std::span<uint8_t, creationStampSize> stamp) {
  const platform::RtcTime time = bios.readRtcTime();
  const platform::RtcDate date = bios.readRtcDate();
  putCreationDate(stamp, time, date);
}

void makeCheckFileName(const platform::Bios& bios, std::span<uint8_t, checkFileNameSize> name) {
  const platform::RtcDate date = bios.readRtcDate();
  const platform::RtcTime time = bios.readRtcTime();
  putCheckFileName(name, date, time);
}

}  // namespace storage
