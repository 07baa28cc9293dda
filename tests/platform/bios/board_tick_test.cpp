// The tick as it arrives on the board: the interval timer raises IRQ 0 on the interrupt controllers, which
// run vector 0x08, whose handler must end the interrupt or no further tick gets through.

#include <gtest/gtest.h>

#include <cstdint>

#include "bios_fixture.hpp"
#include "platform/bios/bios.hpp"
#include "platform/devices/interrupt_controllers.hpp"
#include "platform/devices/interval_timer.hpp"

namespace platform {
namespace {

TEST(BoardTick, TheTimerTicksThroughTheControllersAndEachTickIsEnded) {
  Machine machine(ClockMode::virtualTime);
  InterruptControllers controllers(machine);
  IntervalTimer timer(machine, controllers);
  // Built after the controllers, whose default handlers would otherwise take vector 0x08 back.
  Bios bios(machine, testing::startingAt({2001, 11, 20, 10, 0, 0}));
  const uint32_t start = bios.readTickCount().ticks;
  testing::runUntil(machine, 60 * nanosecondsPerSecond);
  EXPECT_EQ(bios.readTickCount().ticks - start, 1092u);  // 60 s x 18.2065
  EXPECT_EQ(controllers.inServiceRegister(false), 0);
  EXPECT_EQ(controllers.requestRegister(false), 0);
}

TEST(BoardTick, WithTheTimerLineMaskedTicksWaitAndArriveOnceUnmasked) {
  Machine machine(ClockMode::virtualTime);
  InterruptControllers controllers(machine);
  IntervalTimer timer(machine, controllers);
  Bios bios(machine, testing::startingAt({2001, 11, 20, 10, 0, 0}));
  const uint32_t start = bios.readTickCount().ticks;
  machine.out8(InterruptControllers::masterDataPort, 0xFF);
  testing::runUntil(machine, nanosecondsPerSecond);
  EXPECT_EQ(bios.readTickCount().ticks, start);
  machine.out8(InterruptControllers::masterDataPort, InterruptControllers::powerOnMasterMask);
  machine.poll();
  // The 8259 holds one request per line: the missed ticks are lost, the pending one is counted.
  EXPECT_EQ(bios.readTickCount().ticks - start, 1u);
}

}  // namespace
}  // namespace platform
