// The text screen as the terminal gets it at the end of a run.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/host/runner/screen_text.hpp"
#include "platform/video/text_screen.hpp"

namespace platform {
namespace {

class ScreenText : public ::testing::Test {
 protected:
  void SetUp() override { clearTextBuffer(memory); }
  // Writes only the character byte of each cell, so the attribute bytes keep what SetUp left
  // there. The text must fit in its row.
  void put(uint8_t row, uint8_t column, std::string_view bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      memory.write8(textCellAddress(row, static_cast<uint8_t>(column + i)), static_cast<uint8_t>(bytes[i]));
    }
  }
  ConventionalMemory memory;
};

TEST_F(ScreenText, ABlankScreenGivesNothing) { EXPECT_EQ(textScreenForTerminal(memory), ""); }

TEST_F(ScreenText, RowsAreTrimmedAndTheEmptyRowsBelowLeftOut) {
  put(0, 0, "Orvanne");
  // Leading blanks stay and trailing ones go. Row 5 is the last with text, so six lines come out.
  put(2, 4, "indented  ");
  put(5, 0, "\x8F\xE0\xA8\xA2\xA5\xE2 \xC9\xCD\xBB");  // "Привет ╔═╗"
  EXPECT_EQ(textScreenForTerminal(memory), "Orvanne\n\n    indented\n\n\nПривет ╔═╗\n");
}

TEST_F(ScreenText, EmptyCellsAreBlanksAndTheLastColumnCounts) {
  // The length is explicit because a plain literal would end at its zero byte.
  put(0, 0, std::string("a\0b", 3));
  put(1, 0, std::string(1, '\0'));
  // Text in the last cell keeps all the rows above it, hence 25 line ends.
  put(24, 79, "z");
  const std::string screen = textScreenForTerminal(memory);
  EXPECT_EQ(screen.substr(0, 6), "a b\n\n\n");
  EXPECT_EQ(screen.substr(screen.size() - 3), " z\n");
  EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 25);
}

TEST_F(ScreenText, AttributesDoNotShow) {
  put(0, 0, "x");
  // The attribute is the byte after the character in each cell.
  memory.write8(textCellAddress(0, 0) + 1, 0x4F);
  EXPECT_EQ(textScreenForTerminal(memory), "x\n");
}

}  // namespace
}  // namespace platform
