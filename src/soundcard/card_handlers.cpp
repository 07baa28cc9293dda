#include "soundcard/card_handlers.hpp"

#include <array>
#include <optional>
#include <span>

#include "soundcard/card_buffers.hpp"
#include "soundcard/card_interrupts.hpp"
#include "soundcard/sound_dma.hpp"

namespace soundcard {

namespace {

// The card does not say which half it has filled: the first interrupt of a capture announces the first
// half, the next one the second, and so on, counted from the start of the capture.
uint32_t announcedHalf(const CardState& state) { return state.halfCounter & 1u; }

void countHalf(CardState& state) { state.halfCounter = static_cast<uint8_t>(state.halfCounter + 1); }

// There is one BlockBits and no queue: a block that finds the flag still raised has overwritten bits that
// the loop never took into the history, so the previous block is lost.
void raiseBlockReady(CardState& state) {
  ++state.blocksConditioned;
  if (state.blockReady != 0) ++state.blocksLost;
  state.blockReady = 1;
}

// The capture handlers end the interrupt before their work, so that the timer, keyboard and mouse are
// served while they run.
void acknowledgeAndReenable(platform::Machine& machine, const CardState& state) {
  acknowledgeCardInterrupt(machine, state.config);
  sendEndOfInterrupt(machine, state.config);
  machine.enableInterrupts();
}

}  // namespace

void completionHandler(platform::Machine& machine, CardState& state) {
  acknowledgeCardInterrupt(machine, state.config);
  // The voice prompt's 8-bit channel has already masked itself at the end of its single-cycle transfer.
  maskSoundDma(machine, state.config);
  state.transferDone = 1;
  sendEndOfInterrupt(machine, state.config);
}

void monitorHandler(platform::Machine& machine, platform::Bios& bios, CardState& state) {
  acknowledgeAndReenable(machine, state);
  const uint32_t half = announcedHalf(state);
  const uint32_t offset = half * monitorHalfSamples * 2;
  platform::ConventionalMemory& memory = machine.memory();
  const std::span<const uint8_t> filled =
      memory.bytes(state.buffers.monitorDmaBuffer.physical() + offset, monitorHalfSamples * 2);
  memory.copyIn(state.buffers.monitorFrame.physical() + offset, filled.data(), filled.size());
  if (half == 1) state.blockReady = 1;
  countHalf(state);
  if (state.blockReady != 0) {
    if (const std::optional<uint16_t> key = bios.checkKeystroke()) state.pendingEvent = *key;
  }
}

void blockHandler(platform::Machine& machine, CardState& state, matching::ConditioningState& conditioning,
                  matching::BlockBits& blockBits) {
  acknowledgeAndReenable(machine, state);
  const uint32_t address =
      state.buffers.blockDmaBuffer.physical() + announcedHalf(state) * blockHalfSamples * 2;
  platform::ConventionalMemory& memory = machine.memory();
  // The block is conditioned where it lies; the samples pass through a local copy only to be read as
  // 16-bit values.
  std::array<int16_t, blockHalfSamples> block;
  for (uint32_t i = 0; i < blockHalfSamples; ++i) block[i] = static_cast<int16_t>(memory.read16(address + 2 * i));
  matching::conditionBlock(block, conditioning, blockBits);
  for (uint32_t i = 0; i < blockHalfSamples; ++i) memory.write16(address + 2 * i, static_cast<uint16_t>(block[i]));
  countHalf(state);
  raiseBlockReady(state);
}

}  // namespace soundcard
