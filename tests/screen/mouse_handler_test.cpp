// The mouse handler through the real mouse driver: pointer pushed out of the trace, clicks on the manager's
// zones turned into events, the Yes/No question, and the wait for a click.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/bios/mouse_driver.hpp"
#include "screen/manager_zones.hpp"
#include "screen/mouse_events.hpp"
#include "screen/mouse_handler.hpp"
#include "screen/pointer.hpp"
#include "screen_test_support.hpp"

namespace screen {
namespace {

struct MouseHandler : ::testing::Test {
  void SetUp() override { installMouseHandler(state, MouseLinks{&pendingEvent, &signalSource}); }

  void clickZone(uint8_t number) {
    const Zone z = zoneCells(number);
    machine.click(z.firstColumn * 8 + 2, z.row * 10 + 4);
  }
  void moveTo(int x, int y) {
    machine.pc.mouse().hostMotion(x, y);
    while (machine.pc.machine().poll()) {
    }
  }
  std::pair<int, int> pointer() const {
    const platform::PointerState p = machine.pc.mouse().pointer();
    return {p.x, p.y};
  }

  testing::TestPc machine;
  ScreenState& state = machine.state;
  uint16_t pendingEvent = 0;
  uint8_t signalSource = 1;
};

TEST_F(MouseHandler, ThePointerIsPushedOutAcrossTheNearerEdgeTheBottomOnATie) {
  struct Push {
    int x, y;
    int toX, toY;
  };
  const std::vector<Push> pushes{
      {400, 100, 489, 100},  // 88 from the right edge, 176 from the bottom
      {480, 270, 480, 277},  // 8 and 6
      {478, 266, 478, 277},  // 10 and 10: the bottom edge
      {488, 276, 488, 277},
      {0, 0, 0, 277},
      {489, 100, 489, 100},  // outside: left alone
      {100, 277, 100, 277},
  };
  for (const Push& p : pushes) {
    moveTo(p.x, p.y);
    EXPECT_EQ(pointer(), std::make_pair(p.toX, p.toY)) << p.x << "," << p.y;
  }
  EXPECT_EQ(pendingEvent, 0);
}

TEST_F(MouseHandler, ClicksOnZonesBecomeEvents) {
  struct Click {
    uint8_t zone;
    uint16_t event;
    uint8_t source;  // the signal source afterwards
  };
  const std::vector<Click> clicks{
      {zone::firstPlay, 13, 1},  // the cursor's own cell: Enter
      {0, makeMouseOnlyEvent(mouse_code::moveCursor, 0), 1},
      {30, makeMouseOnlyEvent(mouse_code::moveCursor, 30), 1},
      {zone::exitButton, makeMouseOnlyEvent(mouse_code::moveCursor, 61), 1},
      {zone::signalLine, 'S', 1},
      {zone::sourceLine, 'S', 1},
      {zone::lineIn, 'S', 2},
      {zone::cd, 'S', 0},
      {zone::microphone, 'S', 1},
      {zone::inputVolumeUp, '>', 1},
      {zone::inputVolumeDown, '<', 1},
      {zone::performanceLine, 'p', 1},
      {zone::scrollUp, makeMouseOnlyEvent(mouse_code::scrollArrow, 71), 1},
      {zone::scrollDown, makeMouseOnlyEvent(mouse_code::scrollArrow, 72), 1},
      {zone::firstScrollBar, makeMouseOnlyEvent(mouse_code::scrollBar, 0), 1},
      {zone::firstScrollBar + 11, makeMouseOnlyEvent(mouse_code::scrollBar, 11), 1},
      {zone::outputVolumeUp, ']', 1},
      {zone::outputVolumeDown, '[', 1},
      {zone::lengthFirstLine, 'L', 1},
      {zone::lengthThirdLine, 'L', 1},
      {zone::yes, 0, 1},
      {zone::no, 0, 1},
  };
  for (const Click& c : clicks) {
    pendingEvent = 0;
    signalSource = 1;
    clickZone(c.zone);
    EXPECT_EQ(pendingEvent, c.event) << "zone " << int(c.zone);
    EXPECT_EQ(signalSource, c.source) << "zone " << int(c.zone);
  }
}

TEST_F(MouseHandler, ClicksOutsideTheZonesOrInTheTraceDoNothing) {
  machine.click(8 * 8 + 3, 315);  // between RECORD and ERASE
  machine.click(60 * 8 + 3, 465);  // between Yes and No
  machine.click(200, 100);         // in the trace: the pointer is pushed out, the press is not acted on
  EXPECT_EQ(pendingEvent, 0);
  EXPECT_EQ(pointer(), std::make_pair(200, 277));
}

TEST_F(MouseHandler, AKeyLikeClickKeepsTheHighByteOfTheWord) {
  pendingEvent = 0x1E61;  // 'a', stored by the capture interrupt and not yet taken
  clickZone(zone::signalLine);
  EXPECT_EQ(pendingEvent, 0x1E53);
}

TEST_F(MouseHandler, OfTwoClicksBeforeTheLoopTakesOneTheSecondIsLeft) {
  clickZone(zone::inputVolumeUp);
  clickZone(12);
  EXPECT_EQ(mouseOnlyEvent(pendingEvent), (MouseOnlyEvent{mouse_code::moveCursor, 12}));

  pendingEvent = 0;
  clickZone(12);
  clickZone(zone::inputVolumeUp);
  EXPECT_EQ(mouseOnlyEvent(pendingEvent), std::nullopt) << "a key now";
  EXPECT_EQ(pendingEvent & 0xFF, '>');
}

TEST_F(MouseHandler, CtrlABCKeysAreNeverTakenForMouseEvents) {
  // Ctrl+A, Ctrl+B, Ctrl+C and the same characters typed with Alt and the keypad.
  for (const uint16_t key : {0x1E01, 0x3002, 0x2E03, 0x0001, 0x0002, 0x0003}) {
    EXPECT_EQ(mouseOnlyEvent(static_cast<uint16_t>(key)), std::nullopt) << std::hex << key;
  }
  // Clicks whose parameters are those scan codes (cells 30, 46, 48) and zone 0 are mouse events all the same.
  for (const uint8_t cell : {0, 30, 46, 48}) {
    pendingEvent = 0;
    clickZone(cell);
    EXPECT_EQ(mouseOnlyEvent(pendingEvent), (MouseOnlyEvent{mouse_code::moveCursor, cell})) << int(cell);
  }
  EXPECT_EQ(mouseOnlyEvent(0), std::nullopt);
  EXPECT_EQ(mouseOnlyEvent(0x800D), std::nullopt) << "Enter written over a mouse event's high byte";
}

TEST_F(MouseHandler, WhileTheQuestionIsOpenOnlyYesAndNoCount) {
  state.boxFlags = box_flags::opening;
  clickZone(0);
  clickZone(zone::signalLine);
  clickZone(zone::exitButton);
  EXPECT_EQ(pendingEvent, 0);
  EXPECT_EQ(state.boxFlags, box_flags::opening);

  clickZone(zone::no);  // reported although the focus is on Yes
  EXPECT_EQ(state.boxFlags, box_flags::opening | box_flags::noClicked);
  state.boxFlags = box_flags::open | box_flags::focusNo;
  clickZone(zone::yes);
  EXPECT_EQ(state.boxFlags, box_flags::open | box_flags::focusNo | box_flags::yesClicked);
  EXPECT_EQ(pendingEvent, 0);
}

TEST_F(MouseHandler, AWaitForAClickTakesAPressAnywhereAndNothingElse) {
  state.waitingForClick = 1;
  moveTo(300, 400);
  EXPECT_EQ(state.waitingForClick, 1) << "a move is no click";
  // Where the driver's reset leaves it, the pointer stands inside the trace until it is first moved.
  machine.pc.mouse().setPosition(320, 240);
  state.cursorCell = 0;
  machine.pc.mouse().hostButton(true);
  machine.pc.machine().poll();
  EXPECT_EQ(state.waitingForClick, 0);
  EXPECT_EQ(pointer(), std::make_pair(320, 240)) << "the press ended the wait, nothing else";
  machine.pc.mouse().hostButton(false);
  machine.pc.mouse().hostButton(true);
  machine.pc.machine().poll();
  EXPECT_EQ(pointer(), std::make_pair(320, 277)) << "without the wait the same press pushes the pointer out";
  EXPECT_EQ(pendingEvent, 0);
}

TEST_F(MouseHandler, PlacingAndRemoving) {
  placePointer(state);
  EXPECT_EQ(pointer(), std::make_pair(320, 350));
  removeMouseHandler(state);
  clickZone(zone::signalLine);
  EXPECT_EQ(pendingEvent, 0);
}

TEST(MouseHandlerWithoutMouse, NothingOfTheMousePathRuns) {
  testing::TestPc machine(false);
  uint16_t pendingEvent = 0;
  uint8_t signalSource = 0;
  EXPECT_EQ(machine.state.mousePresent, 0);
  installMouseHandler(machine.state, MouseLinks{&pendingEvent, &signalSource});
  hidePointer(machine.state);
  placePointer(machine.state);
  machine.click(8 * 72 + 2, 124);
  EXPECT_EQ(pendingEvent, 0);
  EXPECT_EQ(machine.pc.mouse().showCounter(), -1);
}

}  // namespace
}  // namespace screen
