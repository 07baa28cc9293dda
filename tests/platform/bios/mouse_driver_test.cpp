/*
 * Exercises the mouse driver on a machine with virtual time: reset, the show counter, event masks,
 * queued host reports and clamping. Reports enter through hostMotion and hostButton, wait in the
 * driver's queue, and reach the installed handler when the machine polls with interrupts enabled.
 * The fixture's handler appends to a shared list, so tests read the order and content of
 * deliveries from it. Moves made by the program go to a separate hook instead and leave the
 * handler uncalled.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bios/mouse_driver.hpp"
#include "platform/machine/machine.hpp"

namespace platform {
namespace {

// One handler call as received. Tests of the program's move hook reuse it with mask 0, since that
// hook gets only a position.
struct Call {
  uint16_t mask;
  int16_t x;
  int16_t y;
  friend bool operator==(const Call&, const Call&) = default;
};

std::ostream& operator<<(std::ostream& out, const Call& call) {
  return out << "{mask " << call.mask << " at " << call.x << "," << call.y << "}";
}

// The machine is declared before the driver because the driver is built on it; members are
// destroyed in reverse, so the machine also outlives the driver.
struct MouseFixture : ::testing::Test {
  Machine machine{ClockMode::virtualTime};
  MouseDriver mouse{machine, true};
  std::vector<Call> calls;

  void install(uint16_t mask) {
    mouse.setEventHandler(mask, [this](uint16_t m, int16_t x, int16_t y) { calls.push_back({m, x, y}); });
  }
};

TEST(MouseDriverReset, AnswersWithItsStatusOnlyWhenAMouseIsThere) {
  for (const bool present : {true, false}) {
    Machine machine(ClockMode::virtualTime);
    MouseDriver mouse(machine, present);
    const MouseResetResult result = mouse.reset();
    EXPECT_EQ(result.status, present ? 0xFFFF : 0x0000);
    EXPECT_EQ(result.buttons, present ? 2 : 0);
    EXPECT_FALSE(mouse.pointer().visible);
  }
}

TEST_F(MouseFixture, ResetHidesThePointerInTheMiddleAndDetachesTheHandler) {
  install(mouse_event::moved);
  mouse.showPointer();
  mouse.setPosition(10, 10);
  std::vector<Call> hooked;
  // Hooked only after the move to (10, 10), so the list holds nothing but the move that reset
  // itself makes.
  mouse.setProgramMoveHook([&](int16_t x, int16_t y) { hooked.push_back({0, x, y}); });
  mouse.reset();
  EXPECT_EQ(mouse.showCounter(), -1);
  EXPECT_EQ(mouse.pointer().x, 320);
  EXPECT_EQ(mouse.pointer().y, 240);
  EXPECT_EQ(hooked, (std::vector<Call>{{0, 320, 240}}));
  // This motion would match the mask installed above, so an empty list shows that reset dropped
  // the handler.
  mouse.hostMotion(5, 5);
  machine.poll();
  EXPECT_TRUE(calls.empty());
}

TEST_F(MouseFixture, ShowAndHideCountAndThePointerIsVisibleOnlyAtZero) {
  struct Step {
    char op;  // 's' show, 'h' hide
    int16_t counter;
    bool visible;
  };
  // The first show lifts the counter from the -1 it has at the start to 0. Two hides then need two
  // shows: 0, -1, -2, -1, 0.
  const Step steps[] = {
      {'s', 0, true},  {'s', 0, true},    // a show never counts above 0
      {'h', -1, false}, {'h', -2, false}, {'s', -1, false}, {'s', 0, true},
      {'h', -1, false}, {'s', 0, true},   // a show after a hide gives back the state before
  };
  for (const Step& step : steps) {
    if (step.op == 's') mouse.showPointer(); else mouse.hidePointer();
    EXPECT_EQ(mouse.showCounter(), step.counter);
    EXPECT_EQ(mouse.pointer().visible, step.visible);
  }
}

TEST_F(MouseFixture, TheHandlerIsCalledOnlyForTheConditionsOfItsMask) {
  // Masks are sums of condition bits: 6 is 2 + 4, left press and release, and 24 is 8 + 16, the
  // same for the right button. Button calls carry the position of the last move, hence (100, 50)
  // in each of them.
  struct Case {
    const char* name;
    uint16_t mask;
    std::vector<Call> expected;
  };
  // The host's reports: a move to (100, 50), left press, right press, right release, left release, move.
  const Case cases[] = {
      {"moves and left presses (the program's mask 3)", 3, {{1, 100, 50}, {2, 100, 50}, {1, 200, 60}}},
      {"moves only", 1, {{1, 100, 50}, {1, 200, 60}}},
      {"left press and release", 6, {{2, 100, 50}, {4, 100, 50}}},
      {"right button", 24, {{8, 100, 50}, {16, 100, 50}}},
      {"detached with mask 0", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    // Brings the pointer back to the middle and removes the previous case's handler, so every case
    // starts alike.
    mouse.reset();
    install(c.mask);
    mouse.hostMotion(100, 50);
    mouse.hostButton(true);
    mouse.hostButton(true, MouseButton::right);
    mouse.hostButton(false, MouseButton::right);
    mouse.hostButton(false);
    mouse.hostMotion(200, 60);
    machine.poll();
    EXPECT_EQ(calls, c.expected);
    EXPECT_EQ(mouse.reportsWaiting(), 0u);
  }
}

TEST_F(MouseFixture, ReportsReachTheHandlerOnlyAtPollPointsWithInterruptsEnabledOneAtATime) {
  install(mouse_event::moved | mouse_event::leftPressed);
  mouse.hostMotion(30, 40);
  mouse.hostButton(true);
  EXPECT_TRUE(calls.empty());  // nothing happens until the program reaches a poll point
  machine.disableInterrupts();
  machine.poll();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(mouse.pointer().x, 320);  // the driver has not seen the move yet either
  // Called directly, serviceNext delivers one report even with interrupts disabled; holding
  // reports back is the machine's part, not the driver's.
  EXPECT_TRUE(mouse.serviceNext(machine));  // as the processor takes one interrupt
  EXPECT_EQ(calls, (std::vector<Call>{{1, 30, 40}}));
  // Enabling interrupts delivers the waiting press at once, with no separate poll.
  machine.enableInterrupts();
  EXPECT_EQ(calls, (std::vector<Call>{{1, 30, 40}, {2, 30, 40}}));
  EXPECT_FALSE(mouse.serviceNext(machine));
  EXPECT_TRUE(mouse.pointer().leftDown);
}

TEST_F(MouseFixture, HostPositionsAreClampedToTheScreen) {
  struct Case {
    int x, y;
    int16_t shownX, shownY;
  };
  // Clamping has to come before narrowing to 16 bits. 100000 cut to int16_t would be -31072 and
  // end at 0 instead of 639, and -40000 would become 25536 and end at 479 instead of 0.
  const Case cases[] = {{-5, -1, 0, 0}, {640, 480, 639, 479}, {100000, 17, 639, 17}, {321, -40000, 321, 0},
                        {0, 479, 0, 479}};
  install(mouse_event::moved);
  for (const Case& c : cases) {
    calls.clear();
    // Starting from the middle makes each target a real change of position, without which no call
    // would come. This move may add a call of its own, so only the last one is compared.
    mouse.hostMotion(320, 240);
    mouse.hostMotion(c.x, c.y);
    machine.poll();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), (Call{1, c.shownX, c.shownY})) << c.x << "," << c.y;
  }
}

TEST_F(MouseFixture, AMoveByTheProgramCallsNoHandlerButTellsTheHost) {
  install(mouse_event::moved);
  std::vector<Call> hooked;
  mouse.setProgramMoveHook([&](int16_t x, int16_t y) { hooked.push_back({0, x, y}); });
  mouse.setPosition(320, 350);
  mouse.setPosition(700, -3);
  machine.poll();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(hooked, (std::vector<Call>{{0, 320, 350}, {0, 639, 0}}));
  EXPECT_EQ(mouse.pointer().x, 639);
  // A handler that pushes the pointer out of an area (as the program's does) moves it without being called
  // again; a report to where the pointer already is changes nothing.
  mouse.setEventHandler(mouse_event::moved, [&](uint16_t m, int16_t x, int16_t y) {
    calls.push_back({m, x, y});
    // (100, 100) lies inside the area, so the handler moves the pointer to (100, 277) while its
    // own call is still running.
    if (x <= 488 && y <= 276) mouse.setPosition(x, 277);
  });
  mouse.hostMotion(100, 100);
  machine.poll();
  EXPECT_EQ(calls, (std::vector<Call>{{1, 100, 100}}));
  EXPECT_EQ(mouse.pointer().y, 277);
  // The pointer already stands at (100, 277), so this report leaves the count of calls at one.
  mouse.hostMotion(100, 277);
  machine.poll();
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(MouseFixture, AFloodOfMovesIsMergedButNoButtonChangeIsLost) {
  install(mouse_event::moved | mouse_event::leftPressed | mouse_event::leftReleased);
  mouse.hostButton(true);
  for (int i = 0; i < 1000; ++i) mouse.hostMotion(i % 640, i % 480);
  mouse.hostButton(false);
  EXPECT_LE(mouse.reportsWaiting(), MouseDriver::queueLimit);
  machine.poll();
  // How many moves survive merging is left open; the press, the final move and the release must
  // arrive in that order. The last motion is i = 999, which gives (359, 39).
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.front().mask, mouse_event::leftPressed);
  EXPECT_EQ(calls.back(), (Call{mouse_event::leftReleased, 999 % 640, 999 % 480}));
  EXPECT_EQ(calls[calls.size() - 2], (Call{mouse_event::moved, 999 % 640, 999 % 480}));
}

TEST(MouseDriverAbsent, DoesNothingAndRaisesNothing) {
  Machine machine(ClockMode::virtualTime);
  MouseDriver mouse(machine, false);
  int calls = 0;
  // The mask asks for all eight low condition bits, so silence here comes from the absent mouse
  // and not from filtering.
  mouse.setEventHandler(0xFF, [&](uint16_t, int16_t, int16_t) { ++calls; });
  mouse.showPointer();
  mouse.hostMotion(10, 10);
  mouse.hostButton(true);
  EXPECT_FALSE(mouse.serviceNext(machine));
  machine.poll();
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(mouse.pointer().visible);
}

}  // namespace
}  // namespace platform
