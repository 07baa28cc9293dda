/*
 * Checks the BIOS wait service, which lets machine time run for a number of microseconds and keeps
 * a busy bit in the data area meanwhile. Interrupts are still delivered during a wait, so the
 * tests use the user tick vector to look at the bit, or to ask for a second wait, from inside a
 * handler. A refused wait returns false.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "bios_fixture.hpp"
#include "platform/bios/bios.hpp"
#include "platform/bios/bios_data_area.hpp"

namespace platform {
namespace {

constexpr uint32_t waitFlags = bios_data::physical(bios_data::waitFlags);

// The leading :: is needed because platform::testing, from the fixture header, would otherwise
// hide GoogleTest's namespace.
struct WaitFixture : ::testing::Test {
  Machine machine{ClockMode::virtualTime};
  Bios bios{machine, testing::startingAt({2001, 11, 20, 10, 0, 0})};
};

TEST_F(WaitFixture, AWaitLastsItsMicrosecondsOfMachineTimeAndSucceeds) {
  // The waits follow one another on the same machine, so each is measured from its own start. A
  // wait of 0 succeeds without moving the clock.
  for (const uint32_t microseconds : {0u, 1u, 99999u, 3'000'000u}) {
    const Nanoseconds start = machine.now();
    EXPECT_TRUE(bios.wait(microseconds));
    EXPECT_EQ(machine.now() - start, static_cast<Nanoseconds>(microseconds) * 1000) << microseconds;
    EXPECT_EQ(machine.memory().read8(waitFlags) & bios_data::waitActiveBit, 0);
  }
}

TEST_F(WaitFixture, InterruptsArriveDuringTheWaitWhileTheBusyFlagIsSet) {
  testing::TimerTicks timer(machine);
  std::vector<uint8_t> flagsSeenByTheTick;
  machine.setVector(Bios::userTickVector, [&] { flagsSeenByTheTick.push_back(machine.memory().read8(waitFlags)); });
  EXPECT_TRUE(bios.wait(99999));
  // Of the ticks at 54.9 ms and 109.8 ms only the first falls inside 99.999 ms.
  ASSERT_EQ(flagsSeenByTheTick.size(), 1u);
  EXPECT_EQ(flagsSeenByTheTick[0] & bios_data::waitActiveBit, bios_data::waitActiveBit);
}

TEST_F(WaitFixture, AWaitAskedForWhileOneRunsFailsAndTheRunningOneStillEndsOnTime) {
  testing::TimerTicks timer(machine);
  std::vector<bool> nested;
  machine.setVector(Bios::userTickVector, [&] { nested.push_back(bios.wait(10)); });
  EXPECT_TRUE(bios.wait(200'000));
  // The three refused waits neither lengthen the outer one nor cut it short; the next tick, near
  // 220 ms, would come too late.
  EXPECT_EQ(machine.now(), 200'000'000);
  EXPECT_EQ(nested, (std::vector<bool>{false, false, false}));  // the ticks at 55, 110 and 165 ms
}

TEST_F(WaitFixture, AHandlerCannotWaitEvenWhenNoWaitRuns) {
  testing::TimerTicks timer(machine);
  std::optional<bool> fromHandler;
  machine.setVector(Bios::userTickVector, [&] {
    // Tests whether an answer has been stored, not whether it is true, so the first result is
    // kept.
    if (!fromHandler) fromHandler = bios.wait(10);
  });
  testing::runUntil(machine, nanosecondsPerSecond / 10);
  ASSERT_TRUE(fromHandler.has_value());
  EXPECT_FALSE(*fromHandler);
}

TEST_F(WaitFixture, AWaitLeftByAnEndingProgramLeavesNothingBehind) {
  // Throwing stands for a program that ends in the middle of a wait: the exception leaves wait at
  // 100 ms, before its 500 ms are over.
  machine.setTerminateHandler([](uint8_t) { throw std::runtime_error("ended"); });
  machine.clock().scheduleAt(100'000'000, [this] { machine.terminate(0); });
  EXPECT_THROW(bios.wait(500'000), std::runtime_error);
  EXPECT_EQ(machine.memory().read8(waitFlags) & bios_data::waitActiveBit, 0);
  // An empty schedule can be expected only because no TimerTicks is used here; it always has its
  // next tick scheduled.
  EXPECT_EQ(machine.clock().nextDue(), std::nullopt);  // the end of the abandoned wait is gone
  const Nanoseconds start = machine.now();
  EXPECT_TRUE(bios.wait(500'000));
  EXPECT_EQ(machine.now() - start, 500'000'000);
}

}  // namespace
}  // namespace platform
