/*
 * Pins the fixed texts from which the log table is assembled, in the DOS box-drawing characters.
 * The borders are built from the column widths 11, 6, 8, 11, 32 and 22, and the other pieces must
 * fit the same columns, because the log writers join them end to end without padding. A changed
 * width therefore has to be carried through all of them.
 */
#include "storage/log_layout.hpp"

#include <gtest/gtest.h>

#include <string>

namespace storage {
namespace {

template <size_t N>
std::string text(const std::array<uint8_t, N>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(LogLayoutTest, BordersFollowTheColumnWidths) {
  const std::string h11(11, '\xC4'), h6(6, '\xC4'), h8(8, '\xC4'), h32(32, '\xC4'), h22(22, '\xC4');
  auto border = [&](char left, char join, char right) {
    // Six columns of 90 characters together and seven corners or joints make 97 bytes.
    return left + h11 + join + h6 + join + h8 + join + h11 + join + h32 + join + h22 + right;
  };
  EXPECT_EQ(text(logTopBorder), border('\xDA', '\xC2', '\xBF'));
  EXPECT_EQ(text(logSeparator), border('\xC3', '\xC5', '\xB4'));
  EXPECT_EQ(text(logBottomBorder), border('\xC0', '\xC1', '\xD9'));
}

TEST(LogLayoutTest, HeadAndFixedTexts) {
  EXPECT_EQ(text(logHead),
            "\xB3   Action  \xB3Source\xB3  Time  \xB3   Date    \xB3             Remark             "
            "\xB3      Check file      \xB3");
  // This piece already contains the first cell of the start row, so the source label has to follow
  // it directly.
  EXPECT_EQ(text(logStartHead), "\r\n\r\n" + text(logTopBorder) + "\r\n" + text(logHead) + "\r\n" +
                                    text(logSeparator) + "\r\n\xB3   Start   ");
  EXPECT_EQ(text(patternRowStart), "\r\n\xB3           \xB3      \xB3        \xB3           \xB3");
  EXPECT_EQ(text(patternRowEnd), "\xB3" + std::string(22, ' ') + "\xB3");
  EXPECT_EQ(text(coincidenceRowStart), "\r\n\xB3" "Coincidence");
  EXPECT_EQ(text(absentCheckFileCell), "\xB3        Absent        \xB3");
  EXPECT_EQ(text(finishRowStart), "\r\n\xB3   Finish  \xB3      ");
  // There is no leading border, because the time and date stamp written before it ends with one.
  EXPECT_EQ(text(finishRowEnd),
            std::string(32, ' ') + "\xB3" + std::string(22, ' ') + "\xB3\r\n" + text(logBottomBorder));
  EXPECT_EQ(text(LogRowTail{}.text), "\xB3  :  :  \xB3" + std::string(11, ' ') + "\xB3" + std::string(32, ' ') +
                                         "\xB3" + std::string(22, ' ') + "\xB3");
}

TEST(LogLayoutTest, SourceLabelBySignalSource) {
  EXPECT_EQ(text(sourceLabel(0)), "\xB3LineIn");
  EXPECT_EQ(text(sourceLabel(1)), "\xB3  CD  ");
  // Only 0 and 1 have labels of their own; every other number falls through to the microphone.
  for (uint8_t other : {2, 3, 255}) EXPECT_EQ(text(sourceLabel(other)), "\xB3 Mic. ") << int(other);
}

TEST(LogLayoutTest, RemarkCellWritesNulsAsBlanksAndKeepsCp866) {
  std::array<uint8_t, 32> remark{};
  const std::string stored = "\x84\xa2\xa5\xe0\xac" " bell";  // CP866 Cyrillic, as typed in the editor
  std::copy(stored.begin(), stored.end(), remark.begin());
  // Only the NULs change: ten stored bytes are kept, those above 0x7F included, and 22 blanks fill
  // the cell.
  EXPECT_EQ(text(remarkCell(remark)), stored + std::string(32 - stored.size(), ' '));
}

}  // namespace
}  // namespace storage
