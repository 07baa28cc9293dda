/*
 * Tests the clock's event queue in virtual time, and the conversions between nanoseconds and
 * periodic counts. The queue tests schedule callbacks, step with runNext(limit) until it returns
 * false, then check the order, the number of runs or the time reached.
 */
#include "platform/machine/clock.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

TEST(Clock, RunsEventsInTimeOrderAndSameTimeInScheduleOrder) {
  Clock clock(ClockMode::virtualTime);
  std::vector<int> order;
  clock.scheduleAt(300, [&] { order.push_back(3); });
  clock.scheduleAt(100, [&] { order.push_back(1); });
  clock.scheduleAt(200, [&] { order.push_back(21); });
  clock.scheduleAt(200, [&] { order.push_back(22); });
  while (clock.runNext(1000)) {
  }
  EXPECT_EQ(order, (std::vector<int>{1, 21, 22, 3}));
  // Time rests at the last event run, not at the limit of 1000.
  EXPECT_EQ(clock.now(), 300);
}

TEST(Clock, RunNextStopsAtTheLimitAndNeverGoesBack) {
  Clock clock(ClockMode::virtualTime);
  int runs = 0;
  clock.scheduleAt(500, [&] { ++runs; });
  // The event at 500 lies past the limit of 499, so nothing runs and time stays at 0.
  EXPECT_FALSE(clock.runNext(499));
  EXPECT_EQ(clock.now(), 0);
  clock.advanceTo(800);
  clock.advanceTo(700);
  EXPECT_EQ(clock.now(), 800);
  // An event whose time has passed runs at once, at the present time.
  EXPECT_TRUE(clock.runNext(800));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(clock.now(), 800);
  const auto late = clock.scheduleAt(10, [] {});
  // Scheduled for 10 when it is already 800, the event is reported due at the present time.
  EXPECT_EQ(clock.nextDue(), 800);
  clock.cancel(late);
  EXPECT_FALSE(clock.nextDue().has_value());
}

TEST(Clock, CancelRemovesOnlyThatEventAndStaleIdsAreHarmless) {
  Clock clock(ClockMode::virtualTime);
  std::vector<int> order;
  const auto first = clock.scheduleAfter(10, [&] { order.push_back(1); });
  clock.scheduleAfter(20, [&] { order.push_back(2); });
  clock.cancel(first);
  clock.cancel(first);
  clock.cancel(12345);
  while (clock.runNext(100)) {
  }
  EXPECT_EQ(order, (std::vector<int>{2}));
}

TEST(Clock, AnEventMayScheduleTheNextOne) {
  Clock clock(ClockMode::virtualTime);
  int ticks = 0;
  std::function<void()> tick = [&] {
    ++ticks;
    clock.scheduleAfter(100, tick);
  };
  clock.scheduleAfter(100, tick);
  while (clock.runNext(1000)) {
  }
  // Ticks fall at 100, 200 and so on to 1000; the limit is inclusive, so ten run and the eleventh
  // waits at 1100.
  EXPECT_EQ(ticks, 10);
  EXPECT_EQ(clock.nextDue(), 1100);
}

TEST(MachineTime, PeriodicTimesComeFromAbsoluteCounts) {
  // 6144 samples a second: sample 6144 falls exactly on one second, sample 1 is rounded up.
  EXPECT_EQ(timeOfCount(6144, 6144), nanosecondsPerSecond);
  // 1e9 / 6144 is 162760.42, rounded up so that converting back gives count 1, and one nanosecond
  // earlier still gives 0.
  EXPECT_EQ(timeOfCount(1, 6144), 162761);
  EXPECT_EQ(countAtTime(timeOfCount(1, 6144), 6144), 1u);
  EXPECT_EQ(countAtTime(timeOfCount(1, 6144) - 1, 6144), 0u);
  // The BIOS tick, 1193180 / 65536 per second: a day holds 0x1800B0 of them, where the BIOS rolls over.
  const Nanoseconds day = 86400 * nanosecondsPerSecond;
  EXPECT_EQ(countAtTime(day, 1193180, 65536), 1573040u);
  EXPECT_EQ(countAtTime(timeOfCount(1573040, 1193180, 65536), 1193180, 65536), 1573040u);
}

}  // namespace
}  // namespace platform
