#pragma once
// A machine with the BIOS on the virtual clock, and a stand-in for the interval timer and the interrupt
// controller: IRQ 0 every 65536 timer clocks of machine time, delivered through vector 0x08, with the ends of
// interrupt the handler sends counted at port 0x20.

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/bios/bios.hpp"
#include "platform/bios/bios_data_area.hpp"
#include "platform/machine/machine.hpp"

namespace platform::testing {

class TimerTicks : public InterruptSource {
 public:
  explicit TimerTicks(Machine& machine) : machine_(machine) {
    machine.addInterruptSource(this);
    machine.ports().install(0x20, 0x20, {{}, [this](uint16_t, uint8_t value) {
                                           if (value == 0x20) ++endsOfInterrupt;
                                         }});
    scheduleNext();
  }
  bool serviceNext(Machine& machine) override {
    if (pending_ == 0) return false;
    --pending_;
    machine.vector(0x08)();
    return true;
  }
  uint64_t endsOfInterrupt = 0;

 private:
  void scheduleNext() {
    machine_.clock().scheduleAt(timeOfCount(next_, timerClocksPerSecond, 65536), [this] {
      ++pending_;
      ++next_;
      scheduleNext();
    });
  }
  Machine& machine_;
  uint64_t next_ = 1;
  uint32_t pending_ = 0;
};

inline void runUntil(Machine& machine, Nanoseconds when) {
  bool reached = false;
  machine.clock().scheduleAt(when, [&] { reached = true; });
  while (!reached) machine.idle();
}

inline BiosOptions startingAt(LocalDateTime moment, bool vds = true) {
  BiosOptions options;
  options.virtualDmaServices = vds;
  options.startTime = moment;
  return options;
}

inline uint32_t ticksInMemory(const Machine& machine) {
  return machine.memory().read32(bios_data::physical(bios_data::tickCount));
}

}  // namespace platform::testing
