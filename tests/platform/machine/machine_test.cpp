#include "platform/machine/machine.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <vector>

namespace platform {
namespace {

// An interrupt source with a queue of requested vectors, as an interrupt controller would have.
class RequestQueue : public InterruptSource {
 public:
  std::deque<uint8_t> pending;
  bool serviceNext(Machine& machine) override {
    if (pending.empty()) return false;
    const uint8_t number = pending.front();
    pending.pop_front();
    machine.vector(number)();
    return true;
  }
};

struct MachineFixture : ::testing::Test {
  Machine machine{ClockMode::virtualTime};
  RequestQueue requests;
  std::vector<Nanoseconds> handledAt;
  void SetUp() override {
    machine.addInterruptSource(&requests);
    machine.setVector(0x0D, [this] { handledAt.push_back(machine.now()); });
  }
};

TEST_F(MachineFixture, InterruptsArriveOnlyAtPollPointsWithTheFlagSet) {
  requests.pending.push_back(0x0D);
  machine.out8(0x80, 0);  // a port access is not a poll point
  EXPECT_TRUE(handledAt.empty());
  machine.disableInterrupts();
  machine.poll();
  EXPECT_TRUE(handledAt.empty());
  machine.enableInterrupts();  // enabling is a poll point
  EXPECT_EQ(handledAt.size(), 1u);
}

TEST_F(MachineFixture, AHandlerRunsAloneWithTheFlagClearAndItsPollPointsDoNothing) {
  std::vector<bool> flagInside;
  machine.setVector(0x0D, [&] {
    flagInside.push_back(machine.interruptsEnabled());
    EXPECT_TRUE(machine.inInterruptHandler());
    machine.enableInterrupts();  // as a handler that re-enables early: still no nesting
    machine.idle();
    flagInside.push_back(machine.interruptsEnabled());
  });
  requests.pending = {0x0D, 0x0D};
  machine.poll();
  // Both ran, one after the other; the second only after the first returned.
  EXPECT_EQ(flagInside, (std::vector<bool>{false, true, false, true}));
  EXPECT_TRUE(machine.interruptsEnabled());
  EXPECT_FALSE(machine.inInterruptHandler());
}

TEST_F(MachineFixture, PortAccessCostsABusCycleAndLetsDevicesCatchUp) {
  int reads = 0;
  uint8_t latched = 0;
  machine.ports().install(0x300, 0x300, {[&](uint16_t) { ++reads; return latched; }, {}});
  machine.clock().scheduleAt(3 * busCycle, [&] { latched = 0x5A; });
  EXPECT_EQ(machine.in8(0x300), 0);
  EXPECT_EQ(machine.in8(0x300), 0);
  EXPECT_EQ(machine.in8(0x300), 0x5A);  // the event fell due at the third cycle, before the read
  EXPECT_EQ(machine.now(), 3 * busCycle);
  EXPECT_EQ(machine.in8(0x301), 0xFF);  // nobody answers: the floating bus
  EXPECT_EQ(reads, 3);
}

TEST_F(MachineFixture, IdleOnTheVirtualClockJumpsToTheNextEvent) {
  bool flag = false;
  machine.clock().scheduleAt(5 * nanosecondsPerSecond, [&] { flag = true; });
  while (!flag) machine.idle();
  EXPECT_EQ(machine.now(), 5 * nanosecondsPerSecond);
}

TEST(Machine, ABacklogReachesTheHandlerOneEventAtATime) {
  // On the real clock a busy foreground comes back after three device events fell due; each one's interrupt
  // is delivered before the next event changes the device's state.
  Nanoseconds hostTime = 0;
  Machine machine(ClockMode::real, [&] { return hostTime; });
  RequestQueue requests;
  machine.addInterruptSource(&requests);
  int deviceHalf = 0;
  std::vector<std::pair<int, Nanoseconds>> seen;
  machine.setVector(0x0D, [&] { seen.emplace_back(deviceHalf, machine.now()); });
  for (int k = 1; k <= 3; ++k) {
    machine.clock().scheduleAt(k * 1000, [&, k] {
      deviceHalf = k;
      requests.pending.push_back(0x0D);
    });
  }
  hostTime = 10'000;
  machine.poll();
  EXPECT_EQ(seen, (std::vector<std::pair<int, Nanoseconds>>{{1, 1000}, {2, 2000}, {3, 3000}}));
  EXPECT_EQ(machine.now(), 10'000);
}

TEST(Machine, OnTheRealClockTheHostsStartUpIsNoMachineTime) {
  // The PC is built, then the host takes 3 s to open its window; the program starts after that, at machine
  // time 0, and a poll 20 ms later is 20 ms into the run, with only the events due by then run.
  Nanoseconds hostTime = 1'000'000;
  Machine machine(ClockMode::real, [&] { return hostTime; });
  int ticks = 0;
  for (int k = 1; k <= 200; ++k) machine.clock().scheduleAt(k * 10'000'000, [&] { ++ticks; });
  hostTime += 3 * nanosecondsPerSecond;
  machine.clock().startHostTime();
  EXPECT_EQ(machine.clock().hostElapsed(), 0);
  hostTime += 20'000'000;
  machine.poll();
  EXPECT_EQ(machine.now(), 20'000'000);
  EXPECT_EQ(ticks, 2);
}

TEST(Machine, TerminateEndsThroughTheInstalledHandler) {
  Machine machine(ClockMode::virtualTime);
  machine.setTerminateHandler([](uint8_t code) { throw std::runtime_error("ended " + std::to_string(code)); });
  EXPECT_THROW(
      {
        try {
          machine.terminate(7);
        } catch (const std::runtime_error& error) {
          EXPECT_STREQ(error.what(), "ended 7");
          throw;
        }
      },
      std::runtime_error);
}

TEST(Machine, PreciseTimerCountsHostTimeInTimerClocksModulo32Bits) {
  Nanoseconds hostTime = 1'000'000;
  Machine machine(ClockMode::virtualTime, [&] { return hostTime; });
  EXPECT_EQ(machine.preciseTimerClocks(), 0u);
  hostTime += nanosecondsPerSecond;
  EXPECT_EQ(machine.preciseTimerClocks(), 1193180u);
  hostTime = 1'000'000 + 3600 * nanosecondsPerSecond;
  EXPECT_EQ(machine.preciseTimerClocks(), static_cast<uint32_t>(3600ull * 1193180ull));
  // Virtual machine time does not move the precise timer: it measures real computing time.
  machine.clock().advanceTo(99 * nanosecondsPerSecond);
  EXPECT_EQ(machine.preciseTimerClocks(), static_cast<uint32_t>(3600ull * 1193180ull));
}

TEST(Machine, MmxCanBeTakenAwayAndGivenBack) {
  Machine machine(ClockMode::virtualTime);
  const uint32_t hostBit = hostCpuIdentity().featureFlags & cpuidMmxBit;
  machine.setMmxAvailable(false);
  EXPECT_EQ(machine.cpu().featureFlags & cpuidMmxBit, 0u);
  machine.setMmxAvailable(true);
  EXPECT_EQ(machine.cpu().featureFlags & cpuidMmxBit, hostBit);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(Machine, ACloseRequestReachesTheBreakHandlerOnceAtAPollPointOutsideHandlers) {
  Machine machine(ClockMode::virtualTime);
  RequestQueue requests;
  machine.addInterruptSource(&requests);
  int breaks = 0;
  bool sawFlagInHandler = false;
  machine.setVector(closeRequestVector, [&] {
    ++breaks;
    machine.idle();  // the ending's own waits do not call it again
  });
  machine.setVector(0x0D, [&] {
    machine.requestClose();
    machine.poll();
    sawFlagInHandler = machine.closeRequested();
  });
  requests.pending.push_back(0x0D);
  machine.disableInterrupts();
  machine.out8(0x80, 0);
  EXPECT_EQ(breaks, 0);
  machine.enableInterrupts();  // delivers 0x0D, which asks to close; the break follows in the foreground
  EXPECT_TRUE(sawFlagInHandler);
  EXPECT_EQ(breaks, 1);
  machine.poll();
  machine.idle();
  EXPECT_EQ(breaks, 1);
}

TEST(Machine, WithoutAProgramBreakHandlerACloseRequestEndsWithReturnCodeZero) {
  Machine machine(ClockMode::virtualTime);
  int endedWith = -1;
  machine.setTerminateHandler([&](uint8_t code) {
    endedWith = code;
    throw std::runtime_error("ended");
  });
  machine.requestClose();
  EXPECT_THROW(machine.poll(), std::runtime_error);
  EXPECT_EQ(endedWith, 0);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(Machine, AHandlerThatLeavesByAnExceptionStillReturnsFromTheInterrupt) {
  Machine machine(ClockMode::virtualTime);
  RequestQueue requests;
  machine.addInterruptSource(&requests);
  machine.setVector(0x0D, [] { throw std::runtime_error("ended inside a handler"); });
  requests.pending.push_back(0x0D);
  EXPECT_THROW(machine.poll(), std::runtime_error);
  EXPECT_FALSE(machine.inInterruptHandler());
  EXPECT_TRUE(machine.interruptsEnabled());
}

}  // namespace
}  // namespace platform
