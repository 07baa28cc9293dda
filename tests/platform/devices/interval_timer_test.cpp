/*
 * Drives channel 0 of the interval timer through ports 0x43 and 0x40 on a virtual clock and checks
 * the exact nanosecond at which ticks reach vector 0x08. A test writes a control byte and a
 * two-byte count, takes machine.now() as the origin, then idles until the handler has logged
 * enough ticks. Port accesses themselves move the clock by a bus cycle, so the origin is read
 * right after the last write.
 */
#include "platform/devices/interval_timer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::IntervalTimer;
using platform::Machine;
using platform::Nanoseconds;
using platform::timeOfCount;
using platform::timerClocksPerSecond;

struct TimerTest : ::testing::Test {
  Machine machine{platform::ClockMode::virtualTime};
  platform::InterruptControllers pic{machine};
  IntervalTimer timer{machine, pic};
  std::vector<Nanoseconds> ticks;

  void countTicks() {
    machine.setVector(0x08, [this] {
      // The time is taken before the end-of-interrupt write, since that OUT moves the clock.
      // Without the write the controller would hold back the later ticks.
      ticks.push_back(machine.now());
      machine.out8(0x20, 0x20);
    });
  }
  void waitForTicks(size_t n) {
    while (ticks.size() < n) machine.idle();
  }
  // Low byte first, then high byte, as the access bits of the control words used here ask: 1000 =
  // 0x03E8 goes out as 0xE8, 0x03. Counting starts with the second byte, and a count of 0 stands
  // for 65536.
  void program(uint8_t control, uint16_t count) {
    machine.out8(0x43, control);
    machine.out8(0x40, static_cast<uint8_t>(count & 0xFF));
    machine.out8(0x40, static_cast<uint8_t>(count >> 8));
  }
  uint16_t latchedCount() {
    machine.out8(0x43, 0x00);
    // Read in a statement of its own so that the low byte surely comes first; both reads are
    // needed to free the latch for the next one.
    const uint8_t low = machine.in8(0x40);
    return static_cast<uint16_t>(low | (machine.in8(0x40) << 8));
  }
};

TEST_F(TimerTest, PowerOnRateIsTheBiosTick) {
  countTicks();
  waitForTicks(40);
  for (size_t k = 0; k < ticks.size(); ++k) {
    // The expected time is counted from zero, not added up from a rounded period, so forty ticks
    // must show no drift.
    EXPECT_EQ(ticks[k], timeOfCount(k + 1, timerClocksPerSecond, 65536)) << "tick " << k;
  }
  EXPECT_EQ(timer.mode(0), 3);
  EXPECT_EQ(timer.reload(0), 65536u);
}

struct RateCase {
  std::string name;
  uint8_t control;
  uint16_t count;
  uint32_t period;
  uint8_t mode;
};

TEST_F(TimerTest, ProgrammedCountSetsTheRateFromTheMomentItIsWritten) {
  // Control 0x3C carries mode bits 110, whose top bit does not count, so the timer must report
  // mode 2.
  const std::vector<RateCase> cases = {
      {"measuring: mode 2, count 0", 0x34, 0, 65536, 2},
      {"restored: mode 3, count 0", 0x36, 0, 65536, 3},
      {"faster: mode 2, 0x1000", 0x34, 0x1000, 0x1000, 2},
      {"mode 6 is mode 2", 0x3C, 1193, 1193, 2},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m{platform::ClockMode::virtualTime};
    platform::InterruptControllers controllers{m};
    IntervalTimer t{m, controllers};
    std::vector<Nanoseconds> seen;
    m.setVector(0x08, [&] {
      seen.push_back(m.now());
      m.out8(0x20, 0x20);
    });
    // Somewhere inside the first BIOS period.
    m.clock().advanceTo(12'345'678);
    // Without a restart at the write, a tick of the old period would still come at about 54.9 ms
    // and shift the list.
    m.out8(0x43, c.control);
    m.out8(0x40, static_cast<uint8_t>(c.count & 0xFF));
    m.out8(0x40, static_cast<uint8_t>(c.count >> 8));
    const Nanoseconds origin = m.now();
    while (seen.size() < 10) m.idle();
    for (size_t k = 0; k < seen.size(); ++k) {
      EXPECT_EQ(seen[k], origin + timeOfCount(k + 1, timerClocksPerSecond, c.period)) << "tick " << k;
    }
    EXPECT_EQ(t.mode(0), c.mode);
    EXPECT_EQ(t.reload(0), c.period);
  }
}

TEST_F(TimerTest, ProgramPutsModeThreeBackAndLatchingKeepsTheMode) {
  program(0x34, 0);
  EXPECT_EQ(timer.mode(0), 2);
  latchedCount();
  EXPECT_EQ(timer.mode(0), 2) << "the latch command is not a mode change";
  program(0x36, 0);
  EXPECT_EQ(timer.mode(0), 3);
  EXPECT_EQ(timer.access(0), IntervalTimer::accessLowHigh);
}

TEST_F(TimerTest, ModeTwoCountFallsByOnePerClock) {
  program(0x34, 0);
  const Nanoseconds origin = machine.now();
  for (const Nanoseconds later : {Nanoseconds{1'000}, Nanoseconds{7'777'777}, Nanoseconds{54'000'000}}) {
    machine.clock().advanceTo(origin + later);
    // The latch is taken one bus cycle later, at the OUT instruction.
    const uint64_t clocks = platform::countAtTime(origin + later + platform::busCycle - origin, timerClocksPerSecond);
    EXPECT_EQ(latchedCount(), static_cast<uint16_t>(65536 - clocks % 65536)) << later;
  }
}

TEST_F(TimerTest, ModeThreeCountFallsByTwoTwiceAPeriod) {
  program(0x36, 1000);
  const Nanoseconds origin = machine.now();
  const auto at = [&](uint64_t clock) {
    // The latch is written one bus cycle after the clock is moved.
    machine.clock().advanceTo(origin + platform::timeOfCount(clock, timerClocksPerSecond) - platform::busCycle);
    return latchedCount();
  };
  // Each half period is 500 clocks, and the count runs from 1000 down by two in both: 499 clocks
  // give 2, and 510 is ten clocks into the second half, so 980 again.
  EXPECT_EQ(at(10), 1000 - 20);
  EXPECT_EQ(at(499), 1000 - 998);
  EXPECT_EQ(at(510), 1000 - 20);
  EXPECT_EQ(at(1010), 1000 - 20);
}

TEST_F(TimerTest, LatchHoldsTheCountUntilItIsRead) {
  program(0x34, 0);
  machine.out8(0x43, 0x00);
  // One millisecond is about 1193 clocks, so a second latch that replaced the first would give a
  // far lower count.
  machine.clock().advanceTo(machine.now() + 1'000'000);
  machine.out8(0x43, 0x00);  // ignored: the first latch is still unread
  const uint8_t low = machine.in8(0x40);
  const auto latched = static_cast<uint16_t>(low | (machine.in8(0x40) << 8));
  EXPECT_EQ(latched, static_cast<uint16_t>(65536 - 1));  // one clock after the count was loaded
}

TEST_F(TimerTest, ControlWordStopsTheChannelUntilTheCountIsWritten) {
  countTicks();
  machine.out8(0x43, 0x34);
  machine.out8(0x40, 0);
  EXPECT_FALSE(timer.counting(0));
  // A second would hold about eighteen ticks at the old rate; none may come while only the low
  // byte is written.
  machine.clock().advanceTo(platform::nanosecondsPerSecond);
  machine.poll();
  EXPECT_TRUE(ticks.empty());
  machine.out8(0x40, 0);
  EXPECT_TRUE(timer.counting(0));
  waitForTicks(1);
  EXPECT_EQ(ticks[0], platform::nanosecondsPerSecond + platform::busCycle + timeOfCount(1, timerClocksPerSecond, 65536));
}

TEST_F(TimerTest, PendingTickShowsInTheRequestRegisterWhileInterruptsAreOff) {
  countTicks();
  program(0x34, 0);
  machine.disableInterrupts();
  // The measuring read: OCW3 for the request register, latch, read it, read the count.
  const auto requestBit = [&] {
    machine.out8(0x20, 0x0A);
    machine.out8(0x43, 0x00);
    const uint8_t request = machine.in8(0x20);
    // The two count reads empty the latch; left unread, it would make the next call's latch
    // command be ignored.
    machine.in8(0x40);
    machine.in8(0x40);
    return request & 0x01;
  };
  EXPECT_EQ(requestBit(), 0);
  machine.idle();  // the clock jumps to the tick, which cannot be delivered
  EXPECT_TRUE(ticks.empty());
  EXPECT_EQ(requestBit(), 1);
  machine.enableInterrupts();
  EXPECT_EQ(ticks.size(), 1u);
  EXPECT_EQ(requestBit(), 0);
}

TEST_F(TimerTest, OneShotModeInterruptsOnce) {
  countTicks();
  program(0x30, 100);  // mode 0
  const Nanoseconds origin = machine.now();
  waitForTicks(1);
  EXPECT_EQ(ticks[0], origin + timeOfCount(100, timerClocksPerSecond));
  machine.clock().advanceTo(origin + platform::nanosecondsPerSecond);
  machine.poll();
  EXPECT_EQ(ticks.size(), 1u);
  EXPECT_FALSE(machine.clock().nextDue().has_value()) << "nothing more is scheduled";
}

}  // namespace
