#pragma once
// The 8254 programmable interval timer at ports 0x40..0x43, clocked at 1,193,180 Hz of machine time.
//
// Channel 0 drives IRQ 0. As the BIOS leaves it, it runs in mode 3 with a count of 0 (65536): 18.2065
// interrupts a second, the BIOS tick. The program switches it to mode 2 with the same count while it measures
// (in mode 2 the count falls by one per clock; in mode 3 by two, twice a period) and puts mode 3 back.
//
// Control words: bits 7..6 the channel, 5..4 the access (00 latch the count, 01 low byte, 10 high byte,
// 11 low then high), 3..1 the mode (6 and 7 are 2 and 3), 0 BCD (not modelled: counts are binary). Writing a
// control word stops the channel until its new count is written; the count then starts from that moment.
// Modes 2 and 3 repeat every count clocks, raising IRQ 0 at the end of each period; modes 0 and 4 raise it
// once, count clocks after loading; modes 1 and 5 wait for a gate trigger that never comes on this board.
// Channels 1 and 2 count the same way without an interrupt. The read-back command is not modelled.

#include <array>
#include <cstdint>

#include "platform/devices/interrupt_controllers.hpp"
#include "platform/machine/machine.hpp"

namespace platform {

class IntervalTimer {
 public:
  static constexpr uint16_t channelPort0 = 0x40;
  static constexpr uint16_t controlPort = 0x43;
  static constexpr uint8_t timerLine = 0;
  static constexpr uint8_t channelCount = 3;
  static constexpr uint8_t accessLatch = 0;
  static constexpr uint8_t accessLow = 1;
  static constexpr uint8_t accessHigh = 2;
  static constexpr uint8_t accessLowHigh = 3;

  IntervalTimer(Machine& machine, InterruptControllers& interrupts);
  ~IntervalTimer();
  IntervalTimer(const IntervalTimer&) = delete;
  IntervalTimer& operator=(const IntervalTimer&) = delete;

  // The programming as it stands, for the tests and the end-of-run checks.
  uint8_t mode(uint8_t channel) const { return channels_[channel].mode; }
  uint8_t access(uint8_t channel) const { return channels_[channel].access; }
  // The count a period lasts, 1..65536 (a written 0 means 65536).
  uint32_t reload(uint8_t channel) const { return channels_[channel].reload; }
  bool counting(uint8_t channel) const { return channels_[channel].counting; }
  // The counting element now, as a latch would capture it.
  uint16_t currentCount(uint8_t channel) const;

 private:
  struct Channel {
    uint8_t mode = 3;
    uint8_t access = accessLowHigh;
    uint32_t reload = 65536;
    bool counting = true;
    Nanoseconds origin = 0;        // machine time the count was loaded
    uint16_t stoppedCount = 0;     // what the element holds while it waits for a count
    uint8_t lowByteWritten = 0;
    bool writeHighNext = false;
    bool readHighNext = false;
    bool latched = false;
    uint16_t latch = 0;
    uint64_t nextPeriod = 1;       // the period whose end raises the next interrupt
    Clock::EventId event = 0;
  };

  uint8_t readChannel(Channel& channel);
  void writeChannel(uint8_t index, uint8_t value);
  void writeControl(uint8_t value);
  void load(uint8_t index, uint32_t count);
  void scheduleInterrupt(uint8_t index);
  void cancelInterrupt(Channel& channel);

  Machine& machine_;
  InterruptControllers& interrupts_;
  std::array<Channel, channelCount> channels_;
};

}  // namespace platform
