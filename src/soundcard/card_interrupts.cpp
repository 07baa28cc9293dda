#include "soundcard/card_interrupts.hpp"

#include <utility>

#include "soundcard/mixer.hpp"

namespace soundcard {

namespace {

constexpr uint16_t firstControllerCommand = 0x20;
constexpr uint16_t firstControllerMask = 0x21;
constexpr uint16_t secondControllerCommand = 0xA0;
constexpr uint16_t secondControllerMask = 0xA1;
constexpr uint8_t endOfInterrupt = 0x20;
constexpr uint8_t cascadeBit = 0x04;
// A card set to IRQ 2 drives the bus pin that the AT wires to line 9, the second controller's bit 1.
constexpr uint8_t irq2SecondControllerBit = 0x02;

struct MaskBit {
  uint16_t port;
  uint8_t bit;
};

MaskBit maskBitOf(uint16_t irqLine) {
  if (irqLine == 2) return {secondControllerMask, irq2SecondControllerBit};
  if (irqLine < 8) return {firstControllerMask, static_cast<uint8_t>(1u << irqLine)};
  return {secondControllerMask, static_cast<uint8_t>(1u << (irqLine - 8))};
}

void setMaskBits(platform::Machine& machine, uint16_t port, uint8_t bits, bool masked) {
  const uint8_t mask = machine.in8(port);
  machine.out8(port, static_cast<uint8_t>(masked ? (mask | bits) : (mask & ~bits)));
}

uint16_t cardPort(const CardConfig& config, uint16_t offset) {
  return static_cast<uint16_t>(config.basePort + offset);
}

}  // namespace

void installCardHandler(platform::Machine& machine, const CardConfig& config, platform::InterruptHandler handler) {
  machine.setVector(config.irqVector, std::move(handler));
}

void saveCardVector(platform::Machine& machine, CardState& state) {
  const bool wereEnabled = machine.interruptsEnabled();
  machine.disableInterrupts();
  state.savedCardVector = machine.vector(state.config.irqVector);
  if (wereEnabled) machine.enableInterrupts();
}

void restoreCardVector(platform::Machine& machine, const CardState& state) {
  const bool wereEnabled = machine.interruptsEnabled();
  machine.disableInterrupts();
  machine.setVector(state.config.irqVector, state.savedCardVector);
  if (wereEnabled) machine.enableInterrupts();
}

// IRQ 2 is the first controller's cascade input on the AT: masking bit 2 there would shut off every line of
// the second controller, also after the program has ended. The card's IRQ 2 is masked at line 9 instead, the
// second controller's bit 1, and the first controller's bit 2 is only ever cleared, so that line 9 gets
// through; its handler sits in vector 0x0A, to which the BIOS passes IRQ 9 on.
void maskCardIrq(platform::Machine& machine, const CardConfig& config) {
  const MaskBit line = maskBitOf(config.irqLine);
  setMaskBits(machine, line.port, line.bit, true);
}

void unmaskCardIrq(platform::Machine& machine, const CardConfig& config) {
  if (config.irqLine == 2) setMaskBits(machine, firstControllerMask, cascadeBit, false);
  const MaskBit line = maskBitOf(config.irqLine);
  setMaskBits(machine, line.port, line.bit, false);
}

void acknowledgeCardInterrupt(platform::Machine& machine, const CardConfig& config) {
  if ((readMixer(machine, config, mixerInterruptStatus) & interruptStatus16Bit) != 0) {
    machine.in8(cardPort(config, dspAcknowledge16Port));
  } else {
    machine.in8(cardPort(config, dspReadStatusPort));
  }
}

// For IRQ 2 the BIOS's IRQ 9 handler has already ended the interrupt at the second controller before it
// called vector 0x0A, so the first controller's end of interrupt is all that is left, as for lines below 8.
void sendEndOfInterrupt(platform::Machine& machine, const CardConfig& config) {
  machine.out8(firstControllerCommand, endOfInterrupt);
  if (config.irqLine >= 8) machine.out8(secondControllerCommand, endOfInterrupt);
}

}  // namespace soundcard
