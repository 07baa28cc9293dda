#pragma once
// The time and date texts of the log, the comparison screen and the files, filled from the real-time clock as
// the BIOS gives it (INT 1Ah functions 02h and 04h): two BCD digits a field.

#include <array>
#include <cstdint>
#include <span>

#include "platform/bios/bios.hpp"
#include "storage/text_bytes.hpp"

namespace storage {

// `MonthNames`: entry k (0..11) is characters 4k..4k+3, a blank and the English abbreviation.
constexpr auto monthNames = textBytes(" Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec");
static_assert(monthNames.size() == 48);

constexpr size_t creationStampSize = 18;
constexpr size_t checkFileNameSize = 8;

// One BCD field as its two digits at at[0] and at[1], leading zero kept.
void putTwoDigits(std::span<uint8_t> at, uint8_t bcd);

// The 22-byte stamp laid out like the start of `LogRowTail`: time at positions 1..8 ("10:12:13", the hours'
// tens digit blank when 0), date at 10..20 ("20 Nov 2001", the day's tens digit blank when 0). The bars, the
// colons and the blank before the year are not touched.
void putTimeDate(std::span<uint8_t, 22> stamp, const platform::RtcTime& time, const platform::RtcDate& date);

// The 18-character creation stamp "10:12  20 Nov 2001": positions 5, 6 and 13 are not touched (blanks in the
// templates that it fills).
void putCreationDate(std::span<uint8_t, creationStampSize> stamp, const platform::RtcTime& time, const platform::RtcDate& date);

// The check file's base name MMDDhhmm, all leading zeros kept.
void putCheckFileName(std::span<uint8_t, checkFileNameSize> name, const platform::RtcDate& date, const platform::RtcTime& time);

// The same, from the real-time clock: each reads the time first and then the date (the check name the date
// first), with two separate BIOS calls, as the stamps always have. The clock always answers here; there is no
// "not ready" to wait out.
void stampTimeDate(const platform::Bios& bios, std::span<uint8_t, 22> stamp);
void stampCreationDate(const platform::Bios& bios, std::span<uint8_t, creationStampSize> stamp);
void makeCheckFileName(const platform::Bios& bios, std::span<uint8_t, checkFileNameSize> name);

// A creation stamp template: 18 blanks, which `putCreationDate` fills.
constexpr std::array<uint8_t, creationStampSize> blankCreationStamp = repeatedByte<creationStampSize>(' ');

}  // namespace storage
