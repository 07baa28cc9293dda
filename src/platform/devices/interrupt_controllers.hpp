#pragma once
// The AT's two cascaded 8259 interrupt controllers: the master at ports 0x20/0x21 (vectors 0x08..0x0F) and the
// slave at 0xA0/0xA1 (vectors 0x70..0x77), whose output enters master line 2.
//
// What the program and the BIOS use of them: the mask registers (OCW1 at the data ports), the end of interrupt
// (OCW2, the program writes 0x20), OCW3 0x0A / 0x0B followed by a read of the command port for the request or
// in-service register, and the fixed priority of the 8259 (line 0 highest; the slave's lines ride on master
// line 2, so they rank between lines 1 and 3). The initialisation words are taken (the vector base of ICW2 is
// honoured); rotation, special mask and poll mode are not modelled.
//
// Requests are edge-triggered: a device raises its line and the request stays pending until the processor
// acknowledges it. A device that drops its line before that (a card whose interrupt is acknowledged at the
// card while masked here, a DSP reset) withdraws the request, as the 8259 does when the input falls.

#include <array>
#include <cstdint>

#include "platform/machine/machine.hpp"

namespace platform {

class InterruptControllers final : public InterruptSource {
 public:
  static constexpr uint16_t masterCommandPort = 0x20;
  static constexpr uint16_t masterDataPort = 0x21;
  static constexpr uint16_t slaveCommandPort = 0xA0;
  static constexpr uint16_t slaveDataPort = 0xA1;
  static constexpr uint8_t masterVectorBase = 0x08;
  static constexpr uint8_t slaveVectorBase = 0x70;
  static constexpr uint8_t cascadeLine = 2;
  static constexpr uint8_t lineCount = 16;
  // As a PC BIOS leaves them: timer, keyboard and the cascade unmasked, everything else masked.
  static constexpr uint8_t powerOnMasterMask = 0xF8;
  static constexpr uint8_t powerOnSlaveMask = 0xFF;
  // The OCW2 command the program sends: non-specific end of interrupt.
  static constexpr uint8_t endOfInterrupt = 0x20;

  // Claims the ports, registers itself with the machine as an interrupt source and installs the default
  // handlers of the 16 IRQ vectors: each only sends the end of interrupt, except vector 0x71 (IRQ 9), which
  // does as the AT BIOS: end of interrupt to the slave, then INT 0Ah, whose default ends it at the master.
  explicit InterruptControllers(Machine& machine);
  ~InterruptControllers() override;
  InterruptControllers(const InterruptControllers&) = delete;
  InterruptControllers& operator=(const InterruptControllers&) = delete;

  // A rising edge on IRQ line 0..15. Line 2 is the master's cascade input and has no device of its own: a
  // card set to "IRQ 2" raises line 9 on the AT, so raising line 2 does nothing.
  void raise(uint8_t line);
  // The device drops its line: a request not yet acknowledged goes away.
  void lower(uint8_t line);

  // Acknowledges the most urgent pending, unmasked request that no interrupt in service blocks, and runs its
  // vector's handler. Returns false when there is none.
  bool serviceNext(Machine& machine) override;

  // The registers as the program would read them (the master's request bit 2 is the slave's output).
  uint8_t requestRegister(bool slave) const;
  uint8_t inServiceRegister(bool slave) const { return chips_[slave ? 1 : 0].inService; }
  uint8_t maskRegister(bool slave) const { return chips_[slave ? 1 : 0].mask; }
  uint8_t vectorBase(bool slave) const { return chips_[slave ? 1 : 0].vectorBase; }

 private:
  struct Chip {
    uint8_t request = 0;
    uint8_t inService = 0;
    uint8_t mask = 0xFF;
    uint8_t vectorBase = 0;
    bool readInService = false;  // OCW3: what a read of the command port gives
    uint8_t nextInitWord = 0;    // 2, 3 or 4: the initialisation word the data port expects; 0 none
    bool expectIcw4 = false;     // ICW1 bit 0
    bool single = false;         // ICW1 bit 1: no cascade word (ICW3) follows
  };

  void writeCommand(Chip& chip, uint8_t value);
  void writeData(Chip& chip, uint8_t value);
  bool slaveOutput() const;
  void installDefaultHandlers();

  Machine& machine_;
  std::array<Chip, 2> chips_;
};

}  // namespace platform
