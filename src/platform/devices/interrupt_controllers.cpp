#include "platform/devices/interrupt_controllers.hpp"

#include <bit>

namespace platform {

namespace {

constexpr uint8_t icw1Bit = 0x10;        // a command-port write with bit 4 set starts the initialisation
constexpr uint8_t icw1NeedsIcw4 = 0x01;
constexpr uint8_t icw1Single = 0x02;
constexpr uint8_t ocw3Bit = 0x08;        // with bit 4 clear: bit 3 set is OCW3, clear is OCW2
constexpr uint8_t ocw3ReadRegister = 0x02;  // bits 1..0 = 1x: select the register a read gives
constexpr uint8_t ocw3SelectInService = 0x01;
constexpr uint8_t ocw2Eoi = 0x20;
constexpr uint8_t ocw2Specific = 0x40;
constexpr uint8_t ocw2LevelMask = 0x07;
constexpr uint8_t irq9Vector = InterruptControllers::slaveVectorBase + 1;
constexpr uint8_t irq2Vector = InterruptControllers::masterVectorBase + InterruptControllers::cascadeLine;

constexpr uint8_t bitOf(uint8_t line) { return static_cast<uint8_t>(1u << line); }

// Fixed priority: line 0 first. An interrupt in service blocks itself and every line below it.
int mostUrgent(uint8_t candidates, uint8_t inService) {
  if (candidates == 0) return -1;
  const int line = std::countr_zero(static_cast<unsigned>(candidates));
  if (inService != 0 && line >= std::countr_zero(static_cast<unsigned>(inService))) return -1;
  return line;
}

}  // namespace

InterruptControllers::InterruptControllers(Machine& machine) : machine_(machine) {
  chips_[0].mask = powerOnMasterMask;
  chips_[0].vectorBase = masterVectorBase;
  chips_[1].mask = powerOnSlaveMask;
  chips_[1].vectorBase = slaveVectorBase;
  for (int index = 0; index < 2; ++index) {
    Chip& chip = chips_[index];
    const uint16_t commandPort = index == 0 ? masterCommandPort : slaveCommandPort;
    machine_.ports().install(
        commandPort, static_cast<uint16_t>(commandPort + 1),
        PortHandlers{[this, &chip, commandPort](uint16_t port) -> uint8_t {
                       if (port != commandPort) return chip.mask;
                       if (chip.readInService) return chip.inService;
                       return requestRegister(&chip == &chips_[1]);
                     },
                     [this, &chip, commandPort](uint16_t port, uint8_t value) {
                       if (port == commandPort) {
                         writeCommand(chip, value);
                       } else {
                         writeData(chip, value);
                       }
                     }});
  }
  machine_.addInterruptSource(this);
  installDefaultHandlers();
}

InterruptControllers::~InterruptControllers() {
  machine_.ports().remove(masterCommandPort, masterDataPort);
  machine_.ports().remove(slaveCommandPort, slaveDataPort);
}

void InterruptControllers::installDefaultHandlers() {
  Machine& machine = machine_;
  for (uint8_t line = 0; line < 8; ++line) {
    machine.setVector(static_cast<uint8_t>(masterVectorBase + line),
                      [&machine] { machine.out8(masterCommandPort, endOfInterrupt); });
    machine.setVector(static_cast<uint8_t>(slaveVectorBase + line), [&machine] {
      machine.out8(slaveCommandPort, endOfInterrupt);
      machine.out8(masterCommandPort, endOfInterrupt);
    });
  }
  // The AT BIOS passes IRQ 9 on to the vector of the PC's IRQ 2, so a handler written for IRQ 2 still works;
  // that handler then ends the interrupt at the master only.
  machine.setVector(irq9Vector, [&machine] {
    machine.out8(slaveCommandPort, endOfInterrupt);
    const InterruptHandler handler = machine.vector(irq2Vector);
    handler();
  });
}

void InterruptControllers::raise(uint8_t line) {
  if (line >= lineCount || line == cascadeLine) return;
  chips_[line / 8].request |= bitOf(line % 8);
}

void InterruptControllers::lower(uint8_t line) {
  if (line >= lineCount || line == cascadeLine) return;
  chips_[line / 8].request &= static_cast<uint8_t>(~bitOf(line % 8));
}

bool InterruptControllers::slaveOutput() const {
  const Chip& slave = chips_[1];
  return mostUrgent(static_cast<uint8_t>(slave.request & ~slave.mask), slave.inService) >= 0;
}

uint8_t InterruptControllers::requestRegister(bool slave) const {
  if (slave) return chips_[1].request;
  const uint8_t own = static_cast<uint8_t>(chips_[0].request & ~bitOf(cascadeLine));
  return static_cast<uint8_t>(own | (slaveOutput() ? bitOf(cascadeLine) : 0));
}

bool InterruptControllers::serviceNext(Machine& machine) {
  Chip& master = chips_[0];
  Chip& slave = chips_[1];
  const int line = mostUrgent(static_cast<uint8_t>(requestRegister(false) & ~master.mask), master.inService);
  if (line < 0) return false;
  uint8_t vector = 0;
  if (line == cascadeLine) {
    const int slaveLine = mostUrgent(static_cast<uint8_t>(slave.request & ~slave.mask), slave.inService);
    slave.request &= static_cast<uint8_t>(~bitOf(static_cast<uint8_t>(slaveLine)));
    slave.inService |= bitOf(static_cast<uint8_t>(slaveLine));
    master.inService |= bitOf(cascadeLine);
    vector = static_cast<uint8_t>(slave.vectorBase + slaveLine);
  } else {
    master.request &= static_cast<uint8_t>(~bitOf(static_cast<uint8_t>(line)));
    master.inService |= bitOf(static_cast<uint8_t>(line));
    vector = static_cast<uint8_t>(master.vectorBase + line);
  }
  // A copy: the handler may replace its own vector while it runs.
  const InterruptHandler handler = machine.vector(vector);
  handler();
  return true;
}

void InterruptControllers::writeCommand(Chip& chip, uint8_t value) {
  if ((value & icw1Bit) != 0) {
    // ICW1 clears the mask and the registers in service and starts the sequence of initialisation words.
    chip.mask = 0;
    chip.inService = 0;
    chip.readInService = false;
    chip.expectIcw4 = (value & icw1NeedsIcw4) != 0;
    chip.single = (value & icw1Single) != 0;
    chip.nextInitWord = 2;
    return;
  }
  if ((value & ocw3Bit) != 0) {
    if ((value & ocw3ReadRegister) != 0) chip.readInService = (value & ocw3SelectInService) != 0;
    return;
  }
  if ((value & ocw2Eoi) == 0) return;  // rotation and priority commands without an end of interrupt
  if ((value & ocw2Specific) != 0) {
    chip.inService &= static_cast<uint8_t>(~bitOf(value & ocw2LevelMask));
  } else if (chip.inService != 0) {
    chip.inService &= static_cast<uint8_t>(chip.inService - 1);  // the most urgent one in service
  }
}

void InterruptControllers::writeData(Chip& chip, uint8_t value) {
  switch (chip.nextInitWord) {
    case 2:
      chip.vectorBase = static_cast<uint8_t>(value & 0xF8);
      chip.nextInitWord = chip.single ? (chip.expectIcw4 ? 4 : 0) : 3;
      return;
    case 3:  // the cascade wiring is fixed on the AT
      chip.nextInitWord = chip.expectIcw4 ? 4 : 0;
      return;
    case 4:  // 8086 mode is the only one used; automatic end of interrupt is not modelled
      chip.nextInitWord = 0;
      return;
    default:
      chip.mask = value;
  }
}

}  // namespace platform
