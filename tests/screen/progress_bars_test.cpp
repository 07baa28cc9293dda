// The progress bars of recording and playing, and the cursor bar over the current cell.

#include <gtest/gtest.h>

#include <vector>

#include "platform/bios/keyboard_buffer.hpp"
#include "screen/cell_cursor.hpp"
#include "screen/colours.hpp"
#include "screen/manager_zones.hpp"
#include "screen/progress_bars.hpp"
#include "screen/text_output.hpp"
#include "screen/vga_planes.hpp"
#include "screen_test_support.hpp"

namespace screen {
namespace {

using testing::cellColours;
using testing::cellRows;
using testing::fontGlyph;

// Checks the bars shown while recording and playing, and the inverted bar that marks the current
// cell. Actions scheduled on the simulated clock look at the screen, type keys or end the playback
// while a bar is running; the time taken and the picture left behind are compared afterwards.
// Cells are recognised by comparing their pixels with the glyphs of the font.
constexpr platform::Nanoseconds step = progressStepMicroseconds * platform::nanosecondsPerMicrosecond;
constexpr platform::Nanoseconds millisecond = 1'000'000;

struct ProgressBars : ::testing::Test {
  void SetUp() override { enterGraphicsScreen(state); }

  // The bar as the picture shows it: 'B' for a full block, 's' for the shade, ' ' for a blank cell, '?' else.
  std::string barAsShown() {
    const platform::Picture& picture = machine.render();
    std::string shown;
    for (uint8_t column = progressColumn; column < progressColumn + progressSteps; ++column) {
      const auto white = cellRows(picture, progressRow, column, colourWhite);
      const auto black = cellRows(picture, progressRow, column, colourBlack);
      if (white == fontGlyph(characterFullBlock)) {
        shown += 'B';
      } else if (white == fontGlyph(characterLightShade)) {
        // The shade is matched by its white dots alone, whatever colour lies between them.
        shown += 's';
      } else if (black == fontGlyph(characterFullBlock)) {
        // A blank cell has no glyph to look for in white, so it is known by black filling the
        // whole cell.
        shown += ' ';
      } else {
        shown += '?';
      }
    }
    return shown;
  }

  testing::TestPc machine;
  ScreenState& state = machine.state;
};

TEST_F(ProgressBars, TheRecordingBarTakesThirtyStepsOfTheBiosWaitAndDropsTheKeys) {
  const platform::Nanoseconds start = machine.pc.machine().now();
  std::string midway;
  // The look falls in the middle of a step, away from the moment a block is drawn. Eleven blocks
  // after ten and a half steps mean that a block is drawn before its wait, not after.
  machine.at(start + 10 * step + step / 2, [&] { midway = barAsShown(); });
  for (const double seconds : {0.05, 1.55, 2.95}) {
    machine.at(start + static_cast<platform::Nanoseconds>(seconds * 1e9),
               [this] { machine.pc.bios().pushKey(0x1E, 'a'); });
  }
  showRecordProgress(state);
  EXPECT_EQ(midway, std::string(11, 'B') + std::string(19, 's'));
  const platform::Nanoseconds took = machine.pc.machine().now() - start;
  // The keys typed meanwhile must neither shorten the bar nor remain in the buffer.
  EXPECT_GE(took, 30 * step);
  EXPECT_LT(took, 30 * step + millisecond);
  EXPECT_EQ(platform::keysWaiting(machine.pc.machine().memory()), 0);
  EXPECT_EQ(barAsShown(), std::string(30, ' ')) << "removed with blanks";
}

TEST_F(ProgressBars, ThePlaybackBarStopsOnceThePlaybackHasFinished) {
  const platform::Nanoseconds start = machine.pc.machine().now();
  bool finished = false;
  machine.at(start + 10 * step + step / 2, [&] { finished = true; });
  showPlaybackProgress(state, [&] { return finished; });
  const platform::Nanoseconds took = machine.pc.machine().now() - start;
  // The playback ends halfway through the eleventh step. That step is still waited out before the
  // bar stops, which gives 11 steps and not 10.5.
  EXPECT_GE(took, 11 * step);
  EXPECT_LT(took, 11 * step + millisecond);
  EXPECT_EQ(barAsShown(), std::string(30, ' '));

  const platform::Nanoseconds again = machine.pc.machine().now();
  showPlaybackProgress(state, [] { return true; });
  EXPECT_LT(machine.pc.machine().now() - again, millisecond) << "a finished playback shows no step";
}

TEST_F(ProgressBars, AWaitServiceThatCannotWaitDoesNotHangTheBar) {
  // From inside an interrupt handler the BIOS wait fails at once, every time.
  bool ran = false;
  platform::Nanoseconds took = 0;
  // The handler is set off by the motion and the poll below, so the bar runs inside it. The start
  // time is taken here to measure the bar alone.
  machine.pc.mouse().setEventHandler(1, [&](uint16_t, int16_t, int16_t) {
    const platform::Nanoseconds start = machine.pc.machine().now();
    showRecordProgress(state);
    took = machine.pc.machine().now() - start;
    ran = true;
  });
  machine.pc.mouse().hostMotion(600, 400);
  machine.pc.machine().poll();
  // Without this check a handler that was not called would leave the time at 0 and pass the next
  // one.
  ASSERT_TRUE(ran);
  EXPECT_LT(took, millisecond);
  EXPECT_EQ(barAsShown(), std::string(30, ' '));
}

TEST_F(ProgressBars, TheCursorBarInvertsTheCursorsZoneAndASecondOneRemovesIt) {
  // Six characters fill columns 14 to 19. The zone covers 15 to 18, so the frame characters on
  // both sides must stay as they were.
  writeText(state, 31, 14, colourWhite, "\xB3 12 \xB3");
  // A copy of its own, which later drawing cannot change; it is needed again at the end.
  const platform::Picture before = machine.render();
  state.cursorCell = zone::firstPlay;
  toggleCellCursor(state);
  const platform::Picture& marked = machine.render();
  for (uint8_t column = 14; column < 20; ++column) {
    const auto was = cellColours(before, 31, column);
    const auto now = cellColours(marked, 31, column);
    const bool inZone = column >= 15 && column <= 18;
    for (size_t i = 0; i < was.size(); ++i) {
      // Inverting is an exclusive or with white: black becomes white and white becomes black.
      // Doing it twice gives the old colours back, so the second toggle needs no saved picture.
      EXPECT_EQ(now[i], inZone ? was[i] ^ colourWhite : was[i]) << "column " << int(column);
    }
  }
  EXPECT_EQ(machine.pc.video().cursor(), (platform::CursorPosition{31, 15}));
  EXPECT_EQ(machine.pc.mouse().showCounter(), -1) << "hidden and shown again around the drawing";
  toggleCellCursor(state);
  EXPECT_EQ(machine.render(), before);
}

}  // namespace
}  // namespace screen
