/*
 * Checks the BIOS tick count: its value at power-on, its growth by timer interrupts, its return to
 * zero at midnight and its place in the data area. TimerTicks raises a tick every 65536 timer
 * clocks of machine time and calls vector 0x08, whose handler raises the count in memory, calls
 * the user tick vector and ends the interrupt. runUntil idles the machine until a given time so
 * that those ticks are delivered.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "bios_fixture.hpp"
#include "platform/bios/bios.hpp"
#include "platform/bios/bios_data_area.hpp"

namespace platform {
namespace {

using testing::runUntil;
using testing::startingAt;
using testing::ticksInMemory;

TEST(TimerTick, PowerOnCountIsTheClockTimeOfDayInTicks) {
  struct Case {
    LocalDateTime start;
    uint32_t ticks;
  };
  // The fraction is cut off, not rounded: 86399 s x 1193180 / 65536 is about 1573021.8 and gives
  // 1573021.
  const Case cases[] = {
      {{2001, 11, 20, 0, 0, 0}, 0},
      {{2001, 11, 20, 0, 0, 1}, 18},                // 18.2065 ticks a second, the count whole
      {{2001, 11, 20, 12, 0, 0}, 786520},           // 43200 s x 1193180 / 65536
      {{2001, 11, 20, 23, 59, 59}, 1573021},
  };
  for (const Case& c : cases) {
    Machine machine(ClockMode::virtualTime);
    Bios bios(machine, startingAt(c.start));
    EXPECT_EQ(ticksInMemory(machine), c.ticks) << int(c.start.hour) << ":" << int(c.start.second);
    EXPECT_EQ(bios.readTickCount().ticks, c.ticks);
  }
}

TEST(TimerTick, EveryMinuteOfMachineTimeCounts1092Or1093TicksEachEndedAtTheController) {
  Machine machine(ClockMode::virtualTime);
  Bios bios(machine, startingAt({2001, 11, 20, 10, 0, 0}));
  testing::TimerTicks timer(machine);
  uint64_t userHookCalls = 0;
  machine.setVector(Bios::userTickVector, [&] { ++userHookCalls; });

  const uint32_t atStart = ticksInMemory(machine);
  uint32_t before = atStart;
  uint32_t total = 0;
  for (int minute = 1; minute <= 60; ++minute) {
    // Windows that begin at odd places within a tick, so both counts show up.
    runUntil(machine, minute * 60 * nanosecondsPerSecond + minute * 7'000'000);
    const uint32_t now = ticksInMemory(machine);
    const uint32_t counted = now - before;
    // Each window lasts 60.007 s, about 1092.5 ticks, so it holds 1092 or 1093 depending on where
    // in a tick it begins.
    EXPECT_TRUE(counted == 1092 || counted == 1093) << "minute " << minute << ": " << counted;
    total += counted;
    before = now;
  }
  // Equal totals show that each tick was ended once and passed on to the user vector once.
  EXPECT_EQ(timer.endsOfInterrupt, total);
  EXPECT_EQ(userHookCalls, total);
  // An hour and 420 ms: 3600.42 s x 18.2065 ticks.
  EXPECT_EQ(ticksInMemory(machine) - atStart, 65550u);
}

TEST(TimerTick, TheCountGoesBackToZeroAtMidnightAndTheFlagIsClearedByReadingIt) {
  Machine machine(ClockMode::virtualTime);
  Bios bios(machine, startingAt({2001, 11, 20, 23, 59, 59}));
  testing::TimerTicks timer(machine);
  runUntil(machine, nanosecondsPerSecond / 2);
  EXPECT_EQ(bios.readTickCount().midnightFlag, 0);
  // 1573021 + 36 ticks in two seconds passes 0x1800B0 after 19 of them.
  runUntil(machine, 2 * nanosecondsPerSecond);
  // The flag is read from memory first, because the tick service below clears it.
  EXPECT_EQ(machine.memory().read8(bios_data::physical(bios_data::midnightFlag)), 1);
  const TickReading first = bios.readTickCount();
  // Of the 36 ticks, 19 reach the day's end and 17 are counted after it.
  EXPECT_EQ(first.ticks, 17u);
  EXPECT_EQ(first.midnightFlag, 1);
  EXPECT_EQ(bios.readTickCount().midnightFlag, 0);
}

TEST(TimerTick, TheTickServiceReadsTheDataAreaTheProgramSees) {
  Machine machine(ClockMode::virtualTime);
  Bios bios(machine, startingAt({2001, 11, 20, 10, 0, 0}));
  machine.memory().write32(bios_data::physical(bios_data::tickCount), 0x0012FFFF);
  EXPECT_EQ(bios.readTickCount().ticks, 0x0012FFFFu);
  // Runs the tick handler directly, with no timer. It must count up from the value written to
  // memory above, not from a copy of its own.
  machine.vector(Bios::timerVector)();
  EXPECT_EQ(ticksInMemory(machine), 0x00130000u);  // the low word carries into the high one
}

TEST(BiosDataArea, TheVirtualDmaServicesFlagIsBit5Of047B) {
  for (const bool present : {true, false}) {
    Machine machine(ClockMode::virtualTime);
    // Written before the BIOS is built, since its constructor sets the flag: 0x01 with bit 5 added
    // is 0x21.
    machine.memory().write8(0x47B, 0x01);  // another flag of that byte stays as it was
    Bios bios(machine, startingAt({2001, 11, 20, 10, 0, 0}, present));
    EXPECT_EQ(machine.memory().read8(0x47B), present ? 0x21 : 0x01);
  }
}

}  // namespace
}  // namespace platform
