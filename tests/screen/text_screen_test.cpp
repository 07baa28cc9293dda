// The 80x25 text screen of the start-up report and the final messages: the same writes as in the graphics
// screen, into the cells at B800 with text-mode attributes.

#include <gtest/gtest.h>

#include <string>

#include "platform/video/video_modes.hpp"
#include "screen/colours.hpp"
#include "screen/text_output.hpp"
#include "screen_test_support.hpp"

namespace screen {
namespace {

using testing::cellAttribute;
using testing::cellCharacter;
using testing::textRow;

// Checks the screen's writes in 80x25 text mode by reading characters and attributes back from the
// simulated PC's video memory. Each test begins on a freshly entered text screen. Some calls take
// a row and column, while the teletype and the shorter printDollarText go on from the BIOS cursor,
// so the tests set or compare that cursor to tell the two kinds apart.
struct TextScreen : ::testing::Test {
  void SetUp() override { enterTextScreen(state); }
  testing::TestPc machine;
  // Refers into machine, so it must stay declared after it: members are initialised in order of
  // declaration.
  ScreenState& state = machine.state;
};

TEST_F(TextScreen, EnteringClearsTheScreenInMode3) {
  writeText(state, 4, 4, colourWhite, "left over");
  enterTextScreen(state);
  EXPECT_EQ(machine.pc.video().currentMode(), platform::videoModeText80x25);
  EXPECT_EQ(textRow(machine.pc, 4), std::string(80, ' '));
  EXPECT_EQ(cellAttribute(machine.pc, 4, 4), colourGrey);
}

TEST_F(TextScreen, WriteTextPutsCharactersAndAttributeWrapsAndLeavesTheCursor) {
  // A known position, so that the last check can show that none of the writes moved the cursor.
  machine.pc.video().setCursor({0, 0});
  const std::string banner = "Orvanne";
  writeText(state, 1, 21, 0x0F, banner);
  writeText(state, 1, 30, colourGrey, "v6.1");
  // Seven characters from column 21 end at 27, columns 28 and 29 stay blank, and the second text
  // starts at 30.
  EXPECT_EQ(textRow(machine.pc, 1).substr(21, 13), "Orvanne  v6.1");
  EXPECT_EQ(cellAttribute(machine.pc, 1, 27), 0x0F);
  EXPECT_EQ(cellAttribute(machine.pc, 1, 30), colourGrey);

  // Only two cells are left from column 78, so "ab" fills them and "cd" wraps to row 6.
  writeText(state, 5, 78, 0x0C, "abcd\r\nef");
  EXPECT_EQ(textRow(machine.pc, 5).substr(78), "ab");
  EXPECT_EQ(textRow(machine.pc, 6).substr(0, 3), "cd ");
  EXPECT_EQ(textRow(machine.pc, 7).substr(0, 3), "ef ") << "CR LF: column 0 of the next row";
  EXPECT_EQ(cellAttribute(machine.pc, 7, 1), 0x0C);
  EXPECT_EQ(machine.pc.video().cursor(), (platform::CursorPosition{0, 0}));
}

TEST_F(TextScreen, TheTeletypeWritesItsColourAndMovesTheCursor) {
  // In the last column 'g' still fits, and the cursor then goes on to row 11, column 0, where 'y'
  // lands.
  machine.pc.video().setCursor({10, 79});
  teletypeChar(state, 'g');
  teletypeChar(state, 'y', TeletypeColour::yellow);
  EXPECT_EQ(cellCharacter(machine.pc, 10, 79), 'g');
  EXPECT_EQ(cellAttribute(machine.pc, 10, 79), colourGrey);
  EXPECT_EQ(cellCharacter(machine.pc, 11, 0), 'y');
  EXPECT_EQ(cellAttribute(machine.pc, 11, 0), colourYellow);
  EXPECT_EQ(machine.pc.video().cursor(), (platform::CursorPosition{11, 1}));
}

TEST_F(TextScreen, PrintDollarTextStopsBeforeTheDollarAndTheSecondEntryGoesOn) {
  printDollarText(state, 6, 1, "Detect:         Mouse = $never shown");
  printDollarText(state, "Present$");
  EXPECT_EQ(textRow(machine.pc, 6).substr(0, 33), " Detect:         Mouse = Present ");
  // 24 characters from column 1 leave the cursor at 25, and the seven of "Present" take it to 32.
  EXPECT_EQ(machine.pc.video().cursor(), (platform::CursorPosition{6, 32}));
  printDollarText(state, 7, 0, "no dollar at all");
  EXPECT_EQ(textRow(machine.pc, 7).substr(0, 17), "no dollar at all ");
}

TEST_F(TextScreen, AUsageTextRunsOnPastTheLastRowByScrolling) {
  std::string usage;
  for (int line = 0; line < 22; ++line) usage += "line " + std::to_string(line) + "\r\n";
  usage += "$";
  printDollarText(state, 5, 0, usage);
  EXPECT_EQ(textRow(machine.pc, 23).substr(0, 7), "line 21");
  EXPECT_EQ(textRow(machine.pc, 24), std::string(80, ' '));
  EXPECT_EQ(textRow(machine.pc, 2).substr(0, 7), "line 0 ") << "rows scrolled up as the BIOS does";
}

TEST_F(TextScreen, ClearParkAndColourCells) {
  writeText(state, 3, 3, 0x1F, "xyz");
  machine.pc.video().setCursor({12, 12});
  clearTextScreen(state);
  EXPECT_EQ(machine.pc.video().cursor(), (platform::CursorPosition{0, 0}));
  for (uint8_t row = 0; row < 25; ++row) {
    EXPECT_EQ(textRow(machine.pc, row), std::string(80, ' '));
    EXPECT_EQ(cellAttribute(machine.pc, row, 79), colourGrey);
  }

  parkTextCursor(state);
  // Row 25 is one below the last row, which takes the cursor out of sight.
  EXPECT_EQ(machine.pc.video().cursor(), (platform::CursorPosition{25, 0}));

  writeText(state, 18, 76, colourGrey, "WARNING: old");
  // Eight cells from column 76 are four at the end of row 18 and four at the start of row 19.
  setTextAttributes(state, 18, 76, 8, 0x8C);
  setTextAttributes(state, 19, 4, 0, 0x4F);
  EXPECT_EQ(textRow(machine.pc, 18).substr(76), "WARN");
  EXPECT_EQ(textRow(machine.pc, 19).substr(0, 8), "ING: old");
  for (uint8_t column = 76; column < 80; ++column) EXPECT_EQ(cellAttribute(machine.pc, 18, column), 0x8C);
  for (uint8_t column = 0; column < 4; ++column) EXPECT_EQ(cellAttribute(machine.pc, 19, column), 0x8C);
  EXPECT_EQ(cellAttribute(machine.pc, 19, 4), colourGrey) << "a count of 0 changes nothing";
  EXPECT_EQ(cellAttribute(machine.pc, 18, 75), colourGrey);

  // A cell takes two bytes, so this is the attribute byte of the first cell after the screen.
  const uint32_t pastTheScreen = platform::textBufferPhysical + 2 * platform::textCells + 1;
  const uint8_t before = machine.pc.machine().memory().read8(pastTheScreen);
  // Only two of the ten cells exist from column 78 of the last row; the rest must be dropped.
  setTextAttributes(state, 24, 78, 10, 0x0E);
  EXPECT_EQ(cellAttribute(machine.pc, 24, 79), 0x0E);
  EXPECT_EQ(machine.pc.machine().memory().read8(pastTheScreen), before) << "nothing past the last cell";
}

}  // namespace
}  // namespace screen
