// Numbers as the screens and the file names show them.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "screen/colours.hpp"
#include "screen/numbers.hpp"
#include "screen/text_output.hpp"
#include "screen_test_support.hpp"

namespace screen {
namespace {

// Checks 16-bit numbers turned into text, first as bytes in a caller's buffer and then as
// characters on the screen. The table pairs a value, a width and a fill with the expected text,
// and one loop runs it through the zero-filling or the space-filling formatter. The width is a
// minimum: shorter numbers are filled on the left, while longer ones keep all their digits if the
// buffer has room.
struct Formatted {
  uint16_t value;
  uint8_t width;
  bool zeros;
  std::string text;
};

TEST(NumberFormats, DigitsAfterTheFillUpToTheWidth) {
  const std::vector<Formatted> cases{
      {7, 3, true, "007"},   {255, 3, true, "255"},   {4096, 3, true, "4096"}, {0, 1, true, "0"},
      {0, 0, true, "0"},     {65535, 2, true, "65535"}, {5, 2, false, " 5"},   {0, 4, false, "   0"},
      {31, 2, false, "31"},  {1234, 4, false, "1234"}, {12, 5, false, "   12"},
  };
  for (const Formatted& c : cases) {
    std::array<uint8_t, 12> place{};
    // The marker shows which places were left untouched. Twelve places leave room after the
    // longest text in the table.
    place.fill('#');
    const std::span<uint8_t> rest = c.zeros ? formatNumberZero(c.value, c.width, place) : formatNumberSpace(c.value, c.width, place);
    // The formatter returns the unused part of the buffer, so 7 with width 3 leaves 9 of 12 places
    // and 3 were written.
    const size_t written = place.size() - rest.size();
    EXPECT_EQ(std::string(place.begin(), place.begin() + static_cast<long>(written)), c.text)
        << c.value << " width " << int(c.width);
    EXPECT_EQ(rest.data(), place.data() + written) << "the place just after the last character";
    EXPECT_EQ(place[written], '#') << "nothing written beyond";
  }
}

TEST(NumberFormats, ANameGetsItsThreeDigitsInPlace) {
  std::array<uint8_t, 20> name{};
  const std::string pattern = "patterns\\pattXXX.wav";
  std::copy(pattern.begin(), pattern.end(), name.begin());
  // The folder with its backslash takes 9 characters and "patt" 4, so the digits start at 13.
  // Exactly three are written, which keeps the ".wav" behind them.
  formatNumberZero(7, 3, std::span<uint8_t>(name).subspan(13));
  EXPECT_EQ(std::string(name.begin(), name.end()), "patterns\\patt007.wav");
}

TEST(NumberFormats, AFullPlaceTakesOnlyWhatFits) {
  std::array<uint8_t, 3> place{};
  // The full text would be three blanks and "12"; the blanks fill the place and the digits are
  // lost.
  EXPECT_TRUE(formatNumberSpace(12, 5, place).empty());
  EXPECT_EQ(std::string(place.begin(), place.end()), "   ");
}

TEST(NumberPrinting, TeletypedInGreyAfterBlanks) {
  testing::TestPc machine;
  ScreenState& state = machine.state;
  printDollarText(state, 9, 1, "Base port: $");
  printHexNumber(state, 0x220, 3);
  printDollarText(state, "  DMA: $");
  printNumber(state, 5, 3);
  printNumber(state, 12345, 2);
  printHexNumber(state, 0xABC, 0);
  EXPECT_EQ(testing::textRow(machine.pc, 9).substr(0, 36), " Base port: 220  DMA:   512345ABC   ");
  for (uint8_t column = 1; column < 34; ++column) EXPECT_EQ(testing::cellAttribute(machine.pc, 9, column), colourGrey);
  // The text starts in column 1 and its pieces take 11, 3, 7, 3, 5 and 3 columns, which puts the
  // cursor at 33.
  EXPECT_EQ(machine.pc.video().cursor(), (platform::CursorPosition{9, 33}));
}

TEST(NumberPrinting, WriteNumberSpaceShowsAFieldOfItsWidth) {
  testing::TestPc machine;
  ScreenState& state = machine.state;
  writeText(state, 25 - 1, 70, colourGrey, "xxxx");
  writeNumberSpace(state, 24, 70, colourWhite, 7, 3);
  EXPECT_EQ(testing::textRow(machine.pc, 24).substr(70, 4), "  7x");
  EXPECT_EQ(testing::cellAttribute(machine.pc, 24, 72), colourWhite);
}

}  // namespace
}  // namespace screen
