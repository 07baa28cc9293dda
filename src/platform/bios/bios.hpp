#pragma once
// The PC BIOS services the program calls: the timer tick (INT 08h), the keyboard (INT 16h), the wait
// (INT 15h function 86h), the tick count and the real-time clock (INT 1Ah), and the data-area fields it reads
// directly. Each service is a member function named after what the BIOS function does; the program calls it
// where it would have issued the software interrupt.

#include <cstdint>
#include <optional>

#include "platform/bios/calendar.hpp"
#include "platform/machine/clock.hpp"
#include "platform/machine/machine.hpp"

namespace platform {

struct BiosOptions {
  // Whether a memory manager provides Virtual DMA Services (bit 5 of 0040:007B).
  bool virtualDmaServices = true;
  // The real-time clock's moment at power-on; nothing means the host's local time at that moment.
  std::optional<LocalDateTime> startTime;
};

// INT 1Ah function 00h: the ticks since midnight and whether midnight has passed since the last read.
struct TickReading {
  uint32_t ticks = 0;
  uint8_t midnightFlag = 0;
};

// INT 1Ah function 02h: CH, CL, DH in BCD, DL the daylight saving option (the clock keeps it off).
struct RtcTime {
  uint8_t hours = 0;
  uint8_t minutes = 0;
  uint8_t seconds = 0;
  uint8_t daylightSaving = 0;
};

// INT 1Ah function 04h: CH, CL, DH, DL in BCD.
struct RtcDate {
  uint8_t century = 0;
  uint8_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
};

class Bios {
 public:
  static constexpr uint8_t timerVector = 0x08;     // IRQ 0 on the first interrupt controller
  static constexpr uint8_t userTickVector = 0x1C;  // called from every tick; does nothing until hooked
  static constexpr uint16_t interruptControllerCommand = 0x20;
  static constexpr uint8_t endOfInterrupt = 0x20;

  // Fills in the data-area fields of the keyboard, the tick count (from the clock's time of day), the VDS
  // flag and the wait flag, and installs the timer tick handler in vector 0x08. The handler is a closure over
  // this object, which therefore stays where it was built. Build it after the interrupt controllers: they
  // fill the IRQ vectors with handlers that only end the interrupt, which would replace the tick handler.
  Bios(Machine& machine, const BiosOptions& options);
  Bios(const Bios&) = delete;
  Bios& operator=(const Bios&) = delete;

  // INT 16h function 01h: the oldest waiting key (scan code high, character low), left in the buffer. A poll
  // point; it never waits, so a loop waiting on it calls machine.idle() between calls.
  std::optional<uint16_t> checkKeystroke();
  // INT 16h function 00h: waits for a key and removes it. Nothing only when the wait cannot end: the host has
  // asked to close, or the call comes from an interrupt handler (which runs to completion) with no key there.
  std::optional<uint16_t> getKeystroke();

  // The host's keyboard: stores the key as the INT 09h handler does. A full buffer drops it (a PC beeps);
  // returns whether it was stored.
  bool pushKey(uint8_t scanCode, uint8_t character);
  uint32_t keysDropped() const { return keysDropped_; }

  // INT 15h function 86h: waits that many microseconds of machine time, delivering interrupts meanwhile, and
  // reports success. Reports failure without waiting when a wait is already running, as the BIOS does, and
  // when called from an interrupt handler, where no time can pass.
  bool wait(uint32_t microseconds);

  // INT 1Ah function 00h: reading clears the midnight flag.
  TickReading readTickCount();
  // INT 1Ah functions 02h and 04h. The clock runs with machine time from its start moment.
  RtcTime readRtcTime() const;
  RtcDate readRtcDate() const;
  LocalDateTime localTime() const;

 private:
  void timerTick();

  Machine& machine_;
  Nanoseconds origin_;
  int64_t startSeconds_;
  Nanoseconds startIntoSecond_;
  uint32_t keysDropped_ = 0;
  bool waitRunning_ = false;
};

}  // namespace platform
