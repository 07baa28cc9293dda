// Keys read without waiting and the buffer emptied behind them; the wait for any key or click.

#include <gtest/gtest.h>

#include <optional>

#include "platform/bios/keyboard_buffer.hpp"
#include "screen/keyboard.hpp"
#include "screen/mouse_handler.hpp"
#include "screen_test_support.hpp"

namespace screen {
namespace {

// Checks reading a key without waiting, emptying the BIOS buffer, and the wait that a key or a
// click can end. The tests run on a simulated PC with a clock of its own: input is put in at once
// or scheduled for a moment, the function is called, and the clock, the buffer and the state are
// examined afterwards. The waits need the mouse handler installed first, so that a click can reach
// the waiting state.
constexpr platform::Nanoseconds second = platform::nanosecondsPerSecond;
constexpr platform::Nanoseconds millisecond = 1'000'000;

uint16_t keysWaiting(testing::TestPc& machine) { return platform::keysWaiting(machine.pc.machine().memory()); }

TEST(Keyboard, ReadKeyTakesTheOldestKeyAndDropsTheRest) {
  testing::TestPc machine;
  EXPECT_EQ(readKey(machine.state), std::nullopt);
  machine.pc.bios().pushKey(0x1E, 'a');
  machine.pc.bios().pushKey(0x48, 0);
  machine.pc.bios().pushKey(0x1C, 13);
  EXPECT_EQ(readKey(machine.state), (Key{0x1E, 'a'}));
  EXPECT_EQ(keysWaiting(machine), 0);
  EXPECT_EQ(readKey(machine.state), std::nullopt);
  machine.pc.bios().pushKey(0x43, 0);
  EXPECT_EQ(readKey(machine.state), (Key{scan_code::f9, 0})) << "the buffer works on after the flush";
}

// The flag is tried both ways, since a flush that simply enabled interrupts at its end would pass
// the second half but break a caller that had them disabled.
TEST(Keyboard, FlushKeyboardKeepsTheInterruptFlagAsItWas) {
  testing::TestPc machine;
  platform::Machine& m = machine.pc.machine();
  machine.pc.bios().pushKey(0x1E, 'a');
  m.disableInterrupts();
  flushKeyboard(machine.state);
  EXPECT_FALSE(m.interruptsEnabled());
  m.enableInterrupts();
  flushKeyboard(machine.state);
  EXPECT_TRUE(m.interruptsEnabled());
  EXPECT_EQ(keysWaiting(machine), 0);
}

struct WaitAnyKeyOrClick : ::testing::Test {
  void install(testing::TestPc& machine) { installMouseHandler(machine.state, MouseLinks{&pendingEvent, &signalSource}); }
  void pressAt(testing::TestPc& machine, platform::Nanoseconds when) {
    // Press and release happen at the same moment. The machine is captured by reference, so it
    // must still exist when the clock reaches that time.
    machine.at(when, [&machine] {
      machine.pc.mouse().hostButton(true);
      machine.pc.mouse().hostButton(false);
    });
  }
  void keyAt(testing::TestPc& machine, platform::Nanoseconds when, uint8_t scan, uint8_t character) {
    machine.at(when, [&machine, scan, character] { machine.pc.bios().pushKey(scan, character); });
  }
  uint16_t pendingEvent = 0;
  uint8_t signalSource = 0;
};

TEST_F(WaitAnyKeyOrClick, EndsOnAKeyTypedDuringTheWaitNotOnOneTypedBefore) {
  testing::TestPc machine;
  install(machine);
  machine.pc.bios().pushKey(0x1E, 'a');
  keyAt(machine, 2 * second, 0x01, 27);
  keyAt(machine, 2 * second, 0x1C, 13);
  // The 'a' was in the buffer before the wait and must not end it. Of the two keys arriving
  // together at 2 s, the first is returned and the second is dropped.
  EXPECT_EQ(waitKeyOrClick(machine.state), (Key{0x01, 27}));
  EXPECT_GE(machine.pc.machine().now(), 2 * second);
  EXPECT_LT(machine.pc.machine().now(), 2 * second + millisecond);
  EXPECT_EQ(machine.state.waitingForClick, 0);
  EXPECT_EQ(keysWaiting(machine), 0);
}

TEST_F(WaitAnyKeyOrClick, EndsOnAClickEvenInsideTheTrace) {
  testing::TestPc machine;
  install(machine);
  machine.pc.mouse().setPosition(100, 100);
  pressAt(machine, second);
  keyAt(machine, 3 * second, 0x1E, 'a');
  // The empty result tells a click from a key. The click comes at 1 s, well before the key at 3 s.
  EXPECT_EQ(waitKeyOrClick(machine.state), std::nullopt);
  EXPECT_GE(machine.pc.machine().now(), second);
  EXPECT_LT(machine.pc.machine().now(), second + millisecond);
  EXPECT_EQ(machine.state.waitingForClick, 0);
  // The click that ends the wait is used up by it and leaves no event for the program.
  EXPECT_EQ(pendingEvent, 0);
}

TEST_F(WaitAnyKeyOrClick, WithoutAMouseOnlyAKeyEndsIt) {
  testing::TestPc machine(false);
  install(machine);
  pressAt(machine, second);
  keyAt(machine, 2 * second, 0x39, ' ');
  waitAnyKeyOrClick(machine.state);
  EXPECT_GE(machine.pc.machine().now(), 2 * second);
  EXPECT_LT(machine.pc.machine().now(), 2 * second + millisecond);
  EXPECT_EQ(keysWaiting(machine), 0);
  EXPECT_EQ(machine.state.waitingForClick, 0);
}

TEST_F(WaitAnyKeyOrClick, ACloseRequestReachesTheProgramFromTheWait) {
  testing::TestPc machine;
  install(machine);
  machine.at(second, [&machine] { machine.pc.machine().requestClose(); });
  // Neither key nor click is scheduled, so the exception is the one way out of this wait.
  EXPECT_THROW(waitAnyKeyOrClick(machine.state), testing::ProgramEnded);
  EXPECT_GE(machine.pc.machine().now(), second);
}

}  // namespace
}  // namespace screen
