// The scrolling diagrams of the comparison screen, looked at in the picture the display composes: which bands
// and halves show bars, marks and ticks for a number of patterns, the colours where elements meet, the jump of
// the window between the two copies of the picture in video memory, and the split screen that keeps the panel
// in place.

#include <gtest/gtest.h>

#include <vector>

#include "platform/video/crt_timing.hpp"
#include "screen/colours.hpp"
#include "screen/comparison_screen_diagrams.hpp"
#include "screen/comparison_screen_vga.hpp"
#include "screen/text_output.hpp"
#include "screen_test_support.hpp"

namespace screen {
namespace {

constexpr uint8_t threshold = 29;

struct Diagrams : ::testing::Test {
  void SetUp() override {
    enterGraphicsScreen(state);
    drawDiagramFrame(state, diagrams);
  }

  void step(uint8_t channels, uint8_t level) {
    for (auto& channel : levels) channel.currentLevel = level;
    stepDiagrams(state, diagrams, channels, threshold, levels);
  }

  // The display takes the start address at a retrace and the panning at the start of a frame: two frames on,
  // the picture shows the window as the last step left it.
  const platform::Picture& picture() {
    machine.runUntil(machine.pc.machine().now() + platform::timeOfCount(2, platform::framesPerSecond));
    return machine.render();
  }

  // The colours that a column of one band shows on its bar lines (56k+1 .. 56k+55).
  static std::vector<uint8_t> barLines(const platform::Picture& p, uint16_t x, uint8_t band) {
    std::vector<uint8_t> colours;
    for (uint16_t line = bandLines * band + 1u; line < bandLines * (band + 1u); ++line) colours.push_back(p.at(x, line));
    return colours;
  }

  static bool anyOf(const std::vector<uint8_t>& colours, std::initializer_list<uint8_t> wanted) {
    for (const uint8_t c : colours) {
      for (const uint8_t w : wanted) {
        if (c == w) return true;
      }
    }
    return false;
  }

  testing::TestPc machine;
  ScreenState& state = machine.state;
  DiagramState diagrams;
  matching::ChannelStates levels{};
};

TEST_F(Diagrams, OnePatternDrawsOnlyBandZeroOfTheLeftHalf) {
  for (int i = 0; i < 30; ++i) step(1, 20);
  const platform::Picture& p = picture();
  // The newest column: the bar of level 20 (21 pixels), the red mark, black between them.
  EXPECT_EQ(p.at(leftNewestColumn, 55), colourLightGreen);
  EXPECT_EQ(p.at(leftNewestColumn, 35), colourLightGreen);
  EXPECT_EQ(p.at(leftNewestColumn, 34), colourBlack);
  EXPECT_EQ(p.at(leftNewestColumn, 55 - threshold), colourRed);
  // The tick of step 24 stands six columns back, every fourth line from the separator: on the bar it is light
  // cyan, above it blue.
  const uint16_t tickColumn = leftNewestColumn - 6;
  EXPECT_EQ(p.at(tickColumn, 52), colourLightCyan);
  EXPECT_EQ(p.at(tickColumn, 8), colourBlue);
  EXPECT_EQ(p.at(tickColumn, 9), colourBlack);
  for (uint16_t x = 0; x < 640; ++x) {
    for (uint8_t band = 0; band < bandCount; ++band) {
      if (band == 0 && x < halfDividerColumn) continue;
      EXPECT_FALSE(anyOf(barLines(p, x, band), {colourLightGreen, colourRed, colourYellow, colourBlue, colourLightCyan}))
          << "column " << x << " band " << int(band);
    }
  }
  // Separators in every band of both halves, dotted; the divider's dots on every second line.
  for (uint16_t line = 0; line <= 336; line += bandLines) {
    EXPECT_EQ(p.at(leftNewestColumn - 1, line) | p.at(leftNewestColumn, line), colourLightBlue) << line;
    EXPECT_EQ(p.at(rightNewestColumn - 1, line) | p.at(rightNewestColumn, line), colourLightBlue) << line;
  }
  EXPECT_EQ(p.at(halfDividerColumn, 2), colourLightBlue);
  EXPECT_EQ(p.at(halfDividerColumn, 3), colourBlack);
  EXPECT_EQ(p.at(halfDividerColumn, 334), colourLightBlue);
}

TEST_F(Diagrams, SevenPatternsPutChannelSixInBandZeroOfTheRightHalf) {
  for (int i = 0; i < 30; ++i) step(7, 10);
  const platform::Picture& p = picture();
  EXPECT_EQ(p.at(rightNewestColumn, 55), colourLightGreen);
  EXPECT_EQ(p.at(rightNewestColumn, 45), colourLightGreen);
  EXPECT_EQ(p.at(rightNewestColumn, 44), colourBlack);
  EXPECT_EQ(p.at(rightNewestColumn, 55 - threshold), colourRed);
  EXPECT_EQ(p.at(rightNewestColumn - 6, 8), colourBlue);  // its tick
  for (uint8_t band = 0; band < bandCount; ++band) {
    EXPECT_EQ(p.at(leftNewestColumn, bandLines * band + 55u), colourLightGreen) << int(band);
  }
  for (uint16_t x = halfDividerColumn + 1; x < 640; ++x) {
    for (uint8_t band = 1; band < bandCount; ++band) {
      EXPECT_FALSE(anyOf(barLines(p, x, band), {colourLightGreen, colourRed, colourYellow, colourBlue}))
          << "column " << x << " band " << int(band);
    }
  }
}

TEST_F(Diagrams, ALevelAtTheThresholdHasAYellowTopAndOneBelowEndsUnderTheMark) {
  step(1, threshold);
  step(1, threshold - 1);
  const platform::Picture& p = picture();
  const uint16_t atThreshold = leftNewestColumn - 1;
  EXPECT_EQ(p.at(atThreshold, 55 - threshold), colourYellow);
  EXPECT_EQ(p.at(atThreshold, 54 - threshold), colourBlack);
  EXPECT_EQ(p.at(atThreshold, 56 - threshold), colourLightGreen);
  EXPECT_EQ(p.at(leftNewestColumn, 55 - threshold), colourRed);
  EXPECT_EQ(p.at(leftNewestColumn, 56 - threshold), colourLightGreen);
}

TEST_F(Diagrams, TheExtremesOfLevelAndThreshold) {
  stepDiagrams(state, diagrams, 1, 0, levels);  // level 0, threshold 0: the bottom line, yellow
  levels[0].currentLevel = 54;
  stepDiagrams(state, diagrams, 1, 54, levels);  // level 54 reaches line 1, the mark with it
  const platform::Picture& p = picture();
  EXPECT_EQ(p.at(leftNewestColumn - 1, 55), colourYellow);
  EXPECT_EQ(p.at(leftNewestColumn - 1, 54), colourBlack);
  EXPECT_EQ(p.at(leftNewestColumn, 1), colourYellow);
  EXPECT_EQ(p.at(leftNewestColumn, 2), colourLightGreen);
  // Line 0 is the separator, which shows only on even positions.
  EXPECT_EQ(p.at(leftNewestColumn, 0) | p.at(leftNewestColumn - 1, 0), colourLightBlue);
}

// Each step the picture moves one column to the left: the new columns at 319 and 639 and the divider's
// column 320 are drawn anew, everything else is the column to its right one step before.
void expectMovedByOneColumn(const platform::Picture& before, const platform::Picture& after) {
  int differences = 0;
  for (uint16_t line = 0; line < diagramLines; ++line) {
    for (uint16_t x = 0; x + 1 < 640; ++x) {
      if (x == leftNewestColumn || x == halfDividerColumn) continue;
      if (after.at(x, line) != before.at(x + 1, line)) ++differences;
    }
  }
  EXPECT_EQ(differences, 0) << "the diagrams jumped";
  differences = 0;
  for (uint16_t line = diagramLines; line < 480; ++line) {
    for (uint16_t x = 0; x < 640; ++x) {
      if (after.at(x, line) != before.at(x, line)) ++differences;
    }
  }
  EXPECT_EQ(differences, 0) << "the panel moved";
}

TEST_F(Diagrams, TheWindowJumpsBetweenTheCopiesWithoutAVisibleJump) {
  // Something in the panel, which must stay where it is and as it is.
  writeText(state, 3, 10, colourWhite, "Panel");
  std::vector<uint8_t> panelMemory;
  const auto panelBytes = [&] {
    std::vector<uint8_t> bytes;
    for (unsigned plane = 0; plane < 4; ++plane) {
      const auto memory = machine.pc.vga().plane(plane);
      bytes.insert(bytes.end(), memory.begin(), memory.begin() + 143 * 80);
    }
    return bytes;
  };
  panelMemory = panelBytes();
  const auto levelOf = [](int i) { return static_cast<uint8_t>((i * 7) % 55); };
  int steps = 0;
  const auto runTo = [&](int last) {
    for (; steps < last; ++steps) step(12, levelOf(steps));
  };

  runTo(639);
  EXPECT_EQ(diagrams.scrollPosition, copyAEndPosition - 1);
  const platform::Picture beforeB = picture();
  runTo(640);
  EXPECT_EQ(diagrams.scrollPosition, copyBFirstPosition);
  expectMovedByOneColumn(beforeB, picture());

  runTo(1279);
  EXPECT_EQ(diagrams.scrollPosition, copyBEndPosition - 1);
  const platform::Picture beforeA = picture();
  runTo(1280);
  EXPECT_EQ(diagrams.scrollPosition, copyAFirstPosition);
  expectMovedByOneColumn(beforeA, picture());
  // The copies upward out of copy B never leave anything in the panel's memory.
  EXPECT_EQ(panelBytes(), panelMemory);
}

TEST_F(Diagrams, TheSplitScreenKeepsThePanelBelowLine336Unpanned) {
  const platform::DisplayState display = machine.pc.vga().displayState();
  EXPECT_EQ(display.lineCompare, 336);
  EXPECT_TRUE(display.panningCompatibility);
  for (int i = 0; i < 5; ++i) step(1, 0);
  picture();
  const platform::DisplayState moved = machine.pc.vga().displayState();
  EXPECT_EQ(moved.startAddress, (copyAFirstPosition + 5) / 8);
  EXPECT_EQ(moved.panning, (copyAFirstPosition + 5) % 8);
}

TEST_F(Diagrams, WithVertSyncTheStepSetsThePanningInTheRetrace) {
  diagrams.vertSync = 1;
  std::vector<platform::Nanoseconds> panningWrites;
  uint8_t attributeWrites = 0;
  machine.pc.machine().ports().setTracer([&](const platform::PortAccess& access) {
    if (!access.isWrite || access.port != platform::vgaAttributePort) return;
    if (++attributeWrites % 3 == 2) panningWrites.push_back(access.time);
    EXPECT_FALSE(machine.pc.machine().interruptsEnabled());
  });
  step(1, 0);
  step(1, 0);
  machine.pc.machine().ports().setTracer({});
  ASSERT_EQ(panningWrites.size(), 2u);
  for (const platform::Nanoseconds t : panningWrites) EXPECT_TRUE(platform::inVerticalRetrace(t));
  EXPECT_TRUE(machine.pc.machine().interruptsEnabled());
}

}  // namespace
}  // namespace screen
