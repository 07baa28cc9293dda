// The status panel of the comparison screen, cell by cell in the composed picture: the box and panel lines,
// the remarks and counts, the values and switches, the key hints in yellow, the stamps; the values that the
// loop writes later at their places; F5's blanking of the panel's memory.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "screen/colours.hpp"
#include "screen/comparison_screen_panel.hpp"
#include "screen/cp866_text.hpp"
#include "screen/text_output.hpp"
#include "screen/vga_planes.hpp"
#include "screen_test_support.hpp"

namespace screen {
namespace {

// The panel's characters as the font's CP866 codes.
uint8_t cp866(char32_t c) { return static_cast<uint8_t>(cp866Byte(c)); }

// One code point gives one byte, so a string's index is also its cell offset. The U"" literals
// matter here: in UTF-8 a box line or an arrow takes three bytes and would shift everything after
// it.
std::vector<uint8_t> codesOf(const std::u32string& text) {
  std::vector<uint8_t> codes;
  for (const char32_t c : text) codes.push_back(cp866(c));
  return codes;
}

// What each cell of the panel's 14 rows should show: a character and its colour.
struct ExpectedPanel {
  // Character and colour are kept apart per cell and both are replaced by a later put, so a test
  // can lay down grey rows first and recolour parts of them afterwards.
  std::array<std::array<uint8_t, 80>, 14> characters{};
  std::array<std::array<uint8_t, 80>, 14> colours{};
  ExpectedPanel() {
    for (auto& row : characters) row.fill(' ');
    // The colour of a blank cell has no effect on the comparison: a space has no glyph pixels, and
    // expectCells uses the colour just for those.
    for (auto& row : colours) row.fill(colourGrey);
  }
  // The column is a copy that moves on with the characters. There is no wrap and no bounds check:
  // the row must be below 14 and the text must end by column 79. The box line of 77 characters
  // from column 2 ends at 78.
  void put(uint8_t row, uint8_t column, const std::u32string& text, uint8_t colour) {
    for (const uint8_t code : codesOf(text)) {
      characters[row][column] = code;
      colours[row][column++] = colour;
    }
  }
};

// Bytes past the end of the text stay zero, and the text must fit into StampText, since the copy
// does not check the length.
StampText stamp(const std::u32string& text) {
  StampText bytes{};
  const std::vector<uint8_t> codes = codesOf(text);
  std::copy(codes.begin(), codes.end(), bytes.begin());
  return bytes;
}

// Plain bytes do for these ASCII names. The rest of the array stays zero, and the panel has to
// show that tail as blank cells.
RemarkText remark(const std::string& text) {
  RemarkText bytes{};
  std::copy(text.begin(), text.end(), bytes.begin());
  return bytes;
}

struct StatusPanel : ::testing::Test {
  void SetUp() override { enterGraphicsScreen(state); }

  // nowStamp is still all zero when the contents are made. It gets its text when the drawing calls
  // stampNow, so the Now line can show 9:05:07 only if the drawing asks for the stamp before it
  // reads it.
  PanelContents contents() {
    return PanelContents{
        .settings = settings,
        .channels = 7,
        .remarks = remarks,
        .states = states,
        .startStamp = startStamp,
        .nowStamp = nowStamp,
        .stampNow = [this] { nowStamp = stamp(U"│ 9:05:07│ 5 Dec 2001│"); ++stamped; },
        .restartDcEstimate = [this] { ++restarted; },
    };
  }

  // Each cell's 80 pixels against the font glyph of its character in its colour, black elsewhere.
  void expectCells(const ExpectedPanel& expected) {
    const platform::Picture& picture = machine.render();
    for (uint8_t row = 0; row < 14; ++row) {
      for (uint8_t column = 0; column < 80; ++column) {
        const testing::Glyph glyph = testing::fontGlyph(expected.characters[row][column]);
        const std::array<uint8_t, 80> shown = testing::cellColours(picture, row, column);
        // The 80 pixels are gathered into one result so that a wrong cell gives one message with
        // its row and column, not up to 80.
        bool same = true;
        for (size_t i = 0; i < 80; ++i) {
          // Eight pixels make a glyph byte, leftmost pixel in the top bit. For i = 19 that is byte
          // 2 and mask 0x80 >> 3 = 0x10, the fourth pixel of the third line.
          const bool set = (glyph[i / 8] & (0x80 >> (i % 8))) != 0;
          same = same && shown[i] == (set ? expected.colours[row][column] : colourBlack);
        }
        EXPECT_TRUE(same) << "cell " << int(row) << ", " << int(column);
      }
    }
  }

  testing::TestPc machine;
  // A reference into machine, which therefore has to be declared before it.
  ScreenState& state = machine.state;
  ComparisonScreenState screenState;
  matching::RunSettings settings;
  // Seven remarks for the seven channels: six fill the left half of the box and the seventh opens
  // the right half.
  std::vector<RemarkText> remarks{remark("Door bell"),   remark("Kettle"), remark("Phone"), remark("Dog"),
                                  remark("Smoke alarm"), remark("Car"),    remark("Clock")};
  matching::ChannelStates states{};
  StampText startStamp = stamp(U"│10:12:13│20 Nov 2001│");
  StampText nowStamp{};
  int stamped = 0;
  int restarted = 0;
};

TEST_F(StatusPanel, DrawsTheBoxTheLinesTheValuesAndTheHints) {
  settings.signalSource = 1;
  // At 24 blocks a second, 60 blocks are the 2.5 s expected in the Length field.
  settings.durationBlocks = 60;
  settings.checkFiles = 1;
  screenState.diagrams.vertSync = 0;
  // A count other than zero is expected in white, while the zeros of the other channels are grey.
  states[6].coincidenceCount = 12;
  // Known values go in here so that the check for unknown at the end proves that the drawing reset
  // them.
  screenState.nowShown = NowShown{0x12, 0x05, 0x09};
  drawStatusPanel(state, screenState, contents());

  ExpectedPanel expected;
  // The expectation is built in layers, and the order counts: grey lines and labels, then white
  // values, then yellow keys, each put replacing what it covers.
  expected.put(0, 2, U"╔════════════════════════════════╤════╦════════════════════════════════╤════╗", colourGrey);
  for (uint8_t row = 1; row <= 6; ++row) {
    expected.put(row, 2, U"║                                │    ║                                │    ║", colourGrey);
  }
  expected.put(7, 2, U"╚════════════════════════════════╧════╩════════════════════════════════╧════╝", colourGrey);
  const std::array<std::u32string, 7> names{U"Door bell", U"Kettle", U"Phone", U"Dog", U"Smoke alarm", U"Car", U"Clock"};
  for (uint8_t i = 0; i < 6; ++i) {
    expected.put(static_cast<uint8_t>(1 + i), 3, names[i], colourWhite);
    // Counts are right-aligned in four cells, here columns 36 to 39; those of the right half stand
    // at 74 to 77.
    expected.put(static_cast<uint8_t>(1 + i), 36, U"   0", colourGrey);
  }
  expected.put(1, 41, names[6], colourWhite);
  expected.put(1, 74, U"  12", colourWhite);
  // A stamp laid from column 10 brings its own bars at 10 and 19, but its 22nd character falls on
  // column 31, where the double line of the frame has to show instead.
  expected.put(8, 4, U"║Start│10:12:13│20 Nov 2001║  Threshold {↓,↑}│29/54║ Check files: │ On  ║", colourGrey);
  expected.put(9, 4, U"║  Now│ 9:05:07│ 5 Dec 2001║ Input  Vol {<,>}│22/31║   Auto-Exit: │ Off ║", colourGrey);
  expected.put(10, 4, U"╠═════╧════════╧╤══════════╣ Output Vol {[,]}│22/31║      Length: │2.5 s║", colourGrey);
  expected.put(11, 4, U"║  Performance: │      %   ╠═════════════════╧══╦══╩══════════════╧═════╣", colourGrey);
  expected.put(12, 4, U"║    Scrolling: │   On     ║ RefreshScreen: {F5}║ Signal Source: CD     ║", colourGrey);
  expected.put(13, 4, U"║    Vert.sinc: │   Off    ║    Screenshot: {F6}║          Exit: {Esc}  ║", colourGrey);
  // Just the values turn white. The bars between time and date, the "/54" and "/31" limits and the
  // "s" after the length keep the grey of the rows above.
  for (const auto& [row, column, text] : std::vector<std::tuple<uint8_t, uint8_t, std::u32string>>{
           {8, 11, U"10:12:13"}, {8, 20, U"20 Nov 2001"}, {9, 11, U" 9:05:07"}, {9, 20, U" 5 Dec 2001"},
           {8, 50, U"29"}, {9, 50, U"22"}, {10, 50, U"22"}, {8, 72, U"On "}, {9, 72, U"Off"}, {10, 71, U"2.5"},
           {12, 24, U"On "}, {13, 24, U"Off"}, {12, 69, U"CD"}}) {
    expected.put(row, column, text, colourWhite);
  }
  // The keys are yellow but their braces and commas stay grey, so each key is put by itself.
  for (const auto& [row, column, text] : std::vector<std::tuple<uint8_t, uint8_t, std::u32string>>{
           {12, 17, U"g"}, {13, 9, U"V"}, {12, 49, U"F5"}, {13, 49, U"F6"}, {12, 61, U"S"}, {13, 70, U"Esc"},
           {8, 57, U"C"}, {9, 59, U"A"}, {10, 62, U"L"}, {8, 45, U"↓"}, {8, 47, U"↑"}, {9, 45, U"<"},
           {9, 47, U">"}, {10, 45, U"["}, {10, 47, U"]"}}) {
    expected.put(row, column, text, colourYellow);
  }
  // Columns 0 to 3, directly left of the panel's frame, which starts at column 4.
  expected.put(13, 0, U"v6.1", colourLightBlue);
  expectCells(expected);

  EXPECT_EQ(stamped, 1);
  EXPECT_EQ(restarted, 1);
  EXPECT_EQ(screenState.nowShown.seconds, NowShown::unknown);
  EXPECT_EQ(screenState.nowShown.minutes, NowShown::unknown);
  EXPECT_EQ(screenState.nowShown.hours, NowShown::unknown);
}

TEST_F(StatusPanel, TheLoopsValuesGoToTheirPlaces) {
  // The full panel comes first, so the single writes below have to replace older values in their
  // cells.
  drawStatusPanel(state, screenState, contents());
  writeSourceCell(state, 2);
  // 48 blocks / 24 = 2.0 s, hence the '2' at column 71 and the '0' at 73, either side of the
  // point.
  writeLength(state, 48);
  writeSwitch(state, PanelSwitch::autoExit, true);
  // One digit in a field of two cells: the space at column 50 has to wipe the 2 of the earlier 29.
  writeThreshold(state, 5);
  // Channels count from 0 and their rows from 1, so channel 3 is in row 4, with its last digit at
  // column 39.
  writeChannelCount(state, 3, 1);
  // Minutes and seconds both differ from the stamp already drawn, so a redraw that went beyond the
  // seconds would turn the 5 at column 15 into a 6.
  nowStamp = stamp(U"│ 9:06:59│ 5 Dec 2001│");
  writeNowLine(state, nowStamp, NowRedraw::seconds);
  const platform::Picture& picture = machine.render();
  // Compares the pixels of one colour alone; for a space that means the cell has none in that
  // colour.
  const auto shows = [&](uint8_t row, uint8_t column, char character, uint8_t colour) {
    return testing::cellRows(picture, row, column, colour) == testing::fontGlyph(static_cast<uint8_t>(character));
  };
  EXPECT_TRUE(shows(12, 69, ' ', colourWhite) && shows(12, 70, 'M', colourWhite) && shows(12, 74, ' ', colourWhite));
  EXPECT_TRUE(shows(10, 71, '2', colourWhite) && shows(10, 73, '0', colourWhite));
  EXPECT_TRUE(shows(9, 72, 'O', colourWhite) && shows(9, 73, 'n', colourWhite));
  EXPECT_TRUE(shows(8, 50, ' ', colourWhite) && shows(8, 51, '5', colourWhite));
  EXPECT_TRUE(shows(4, 39, '1', colourWhite));
  // Only the seconds were redrawn: the minutes still show the stamp of the panel.
  EXPECT_TRUE(shows(9, 17, '5', colourWhite) && shows(9, 18, '9', colourWhite));
  EXPECT_TRUE(shows(9, 15, '5', colourWhite));
}

TEST_F(StatusPanel, ThePerformanceFigureIsRedBelowOneHundred) {
  drawStatusPanel(state, screenState, contents());
  // 99 and 100 are the two sides of the colour change. The figure is right-aligned to column 25,
  // so the tens of 99 are at 24 and the hundreds of 100 at 23.
  writePerformance(state, 99);
  EXPECT_EQ(testing::cellRows(machine.render(), 11, 24, colourLightRed), testing::fontGlyph('9'));
  writePerformance(state, 100);
  EXPECT_EQ(testing::cellRows(machine.render(), 11, 23, colourWhite), testing::fontGlyph('1'));
  EXPECT_EQ(testing::cellRows(machine.render(), 11, 25, colourWhite), testing::fontGlyph('0'));
}

TEST_F(StatusPanel, AFigureOfFiveDigitsShowsAs9999InsideItsFourCells) {
  drawStatusPanel(state, screenState, contents());
  const platform::Picture& before = machine.render();
  // Column 26 is the gap between the figure and its percent sign. Its rows are copied before the
  // second write, to be compared with the picture after it.
  const auto afterCell = testing::cellRows(before, 11, 26, colourWhite);
  // The largest 16-bit value; its five digits would not fit into columns 22 to 25.
  writePerformance(state, 65535);
  const platform::Picture& picture = machine.render();
  for (int column = 22; column <= 25; ++column) {
    EXPECT_EQ(testing::cellRows(picture, 11, column, colourWhite), testing::fontGlyph('9')) << column;
  }
  EXPECT_EQ(testing::cellRows(picture, 11, 26, colourWhite), afterCell);
}

TEST_F(StatusPanel, RefreshBlanksThePanelsMemoryAndLeavesTheDiagramsAlone) {
  putPixel(state, 5, 139, colourLightCyan);   // in the panel's blank lines
  putPixel(state, 5, 143, colourLightGreen);  // the first row of the diagrams' copy A
  refreshStatusPanel(state, screenState, contents());
  const platform::Picture& picture = machine.render();
  EXPECT_EQ(picture.at(5, 139), colourBlack);
  EXPECT_EQ(picture.at(5, 143), colourLightGreen);
  // This test never calls drawStatusPanel itself, so the one restart comes from the refresh.
  EXPECT_EQ(restarted, 1);
}

}  // namespace
}  // namespace screen
