/*
 * Checks the three texts made from the BCD real-time clock: the framed time and date of a log row,
 * the 18-character creation stamp of a pattern, and the 8-digit name of a check file. The
 * parameterised test feeds one moment to all three writers, and the remaining tests cover the
 * month table and the bytes the row stamp must leave alone. The writers fill buffers that already
 * hold the separators, so a fresh LogRowTail or a copy of the blank stamp comes first.
 */
#include "storage/clock_stamps.hpp"

#include <gtest/gtest.h>

#include <string>

#include "storage/log_layout.hpp"

namespace storage {
namespace {

template <size_t N>
std::string text(const std::array<uint8_t, N>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

struct StampCase {
  platform::RtcTime time;
  // The BCD bytes run century, year, month, day: 0x20, 0x01, 0x11, 0x20 is 20 November 2001.
  platform::RtcDate date;
  const char* timeDate;  // positions 1..20 of the 22-byte stamp
  const char* creation;
  const char* checkName;
};

class ClockStampTest : public testing::TestWithParam<StampCase> {};

TEST_P(ClockStampTest, FillsEachStampFromTheBcdClock) {
  const StampCase& c = GetParam();
  LogRowTail tail;
  putTimeDate(timeDateStamp(tail), c.time, c.date);
  // The expected text leaves out the column border between time and date, so it is put back after
  // the eight time characters, at position 9 of the stamp.
  EXPECT_EQ(text(tail.text).substr(1, 20), std::string(c.timeDate).substr(0, 8) + "\xB3" +
                                               std::string(c.timeDate).substr(8));
  EXPECT_EQ(tail.text[0], 0xB3);
  EXPECT_EQ(tail.text[21], 0xB3);

  std::array<uint8_t, 18> creation = blankCreationStamp;
  putCreationDate(creation, c.time, c.date);
  EXPECT_EQ(text(creation), c.creation);

  std::array<uint8_t, 8> name{};
  // The name is month, day, hour, minute, hence the date argument before the time: 5 January at
  // 09:05 gives 01050905. Year and seconds are not part of it, so two moments within one minute
  // get the same name.
  putCheckFileName(name, c.date, c.time);
  EXPECT_EQ(text(name), c.checkName);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ClockStampTest,
    testing::Values(StampCase{{0x10, 0x12, 0x13}, {0x20, 0x01, 0x11, 0x20}, "10:12:1320 Nov 2001",
                              "10:12  20 Nov 2001", "11201012"},
                    // Before ten o'clock and before the tenth the tens digit is blank; minutes, seconds and the
                    // check name keep their zeros.
                    StampCase{{0x09, 0x05, 0x07}, {0x20, 0x25, 0x01, 0x05}, " 9:05:07 5 Jan 2025",
                              " 9:05   5 Jan 2025", "01050905"},
                    StampCase{{0x00, 0x00, 0x00}, {0x19, 0x99, 0x12, 0x31}, " 0:00:0031 Dec 1999",
                              " 0:00  31 Dec 1999", "12310000"},
                    StampCase{{0x23, 0x59, 0x59}, {0x20, 0x00, 0x02, 0x29}, "23:59:5929 Feb 2000",
                              "23:59  29 Feb 2000", "02292359"}));

TEST(MonthNamesTest, EachEntryIsABlankAndTheAbbreviation) {
  const char* names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (uint8_t month = 1; month <= 12; ++month) {
    LogRowTail tail;
    // Packs the month as BCD, the tens in the high nibble: 11 becomes 0x11, not 0x0B.
    const uint8_t bcd = static_cast<uint8_t>((month / 10) << 4 | month % 10);
    putTimeDate(timeDateStamp(tail), platform::RtcTime{}, platform::RtcDate{0x20, 0x01, bcd, 0x01});
    // Position 12 is the blank before the month. It belongs to the four-byte table entry and is
    // written along with the three letters.
    EXPECT_EQ(text(tail.text).substr(12, 4), std::string(" ") + names[month - 1]);
  }
}

TEST(MonthNamesTest, AMonthOutsideTheTableGivesBlanks) {
  for (uint8_t bcd : {uint8_t{0x00}, uint8_t{0x13}, uint8_t{0x99}}) {
    LogRowTail tail;
    putTimeDate(timeDateStamp(tail), platform::RtcTime{}, platform::RtcDate{0x20, 0x01, bcd, 0x01});
    EXPECT_EQ(text(tail.text).substr(12, 4), "    ");
  }
}

TEST(TimeDateStampTest, TouchesNothingButItsDigitsAndMonth) {
  LogRowTail tail;
  const auto before = tail.text;
  putTimeDate(timeDateStamp(tail), platform::RtcTime{0x10, 0x12, 0x13}, platform::RtcDate{0x20, 0x01, 0x11, 0x20});
  // These are the borders, the two colons and the blank before the year. Position 12 is missing
  // from the list because the month entry overwrites it.
  for (size_t i : {0, 3, 6, 9, 16, 21}) EXPECT_EQ(tail.text[i], before[i]) << i;
  for (size_t i = 22; i < tail.text.size(); ++i) EXPECT_EQ(tail.text[i], before[i]) << i;
}

}  // namespace
}  // namespace storage
