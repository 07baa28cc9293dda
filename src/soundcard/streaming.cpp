#include "soundcard/streaming.hpp"

#include <array>
#include <functional>

#include "soundcard/card_buffers.hpp"
#include "soundcard/card_handlers.hpp"
#include "soundcard/card_interrupts.hpp"
#include "soundcard/dsp.hpp"
#include "soundcard/sound_dma.hpp"

namespace soundcard {

namespace {

constexpr uint8_t dspPause16 = 0xD5;
constexpr uint16_t playbackStartByte = patternFirstSample * 2;

// One transfer as the card and the DMA controller are programmed for it.
struct Transfer {
  DmaController controller;
  uint16_t channel;
  uint8_t mode;
  uint32_t physical;
  uint32_t length;  // in the controller's units: bytes on the first controller, words on the second
  std::array<uint8_t, 7> dspCommands;
};

// 16-bit samples over the 16-bit path: on the first controller each sample is two counts.
Transfer sixteenBitTransfer(const CardState& state, uint8_t mode, uint32_t physical, uint32_t samples,
                            const std::array<uint8_t, 7>& dspCommands) {
  const DmaPath path = sixteenBitPath(state.config);
  return {path.controller, path.channel, mode, physical, samples * path.unitsPerSample, dspCommands};
}

// A stopped, paused or finished card may still hold an interrupt it raised before: a half that ended after
// the line was masked, or the end of a playback that was cut off. Left there, it would reach the new handler
// as soon as the line is unmasked and be counted as the first half of a capture, and every later interrupt
// would then name the half the card is filling. The new transfer has just been started, and its first
// interrupt is a whole half away, so whatever the card holds now is old and is acknowledged at the card.
void dropEarlierCardInterrupt(platform::Machine& machine, const CardConfig& config) {
  machine.in8(static_cast<uint16_t>(config.basePort + dspReadStatusPort));
  machine.in8(static_cast<uint16_t>(config.basePort + dspAcknowledge16Port));
}

// The start of every transfer: interrupts off, the transfer's flags cleared, its handler installed, the DMA
// channel and the DSP programmed, the line unmasked, interrupts on.
void startTransfer(platform::Machine& machine, CardState& state, const std::function<void()>& clearFlags,
                   platform::InterruptHandler handler, const Transfer& transfer) {
  machine.disableInterrupts();
  clearFlags();
  installCardHandler(machine, state.config, std::move(handler));
  programDmaChannel(machine, transfer.controller, transfer.channel, transfer.mode, transfer.physical,
                    transfer.length);
  for (uint8_t byte : transfer.dspCommands) writeDsp(machine, state.config, byte);
  dropEarlierCardInterrupt(machine, state.config);
  unmaskCardIrq(machine, state.config);
  machine.enableInterrupts();
}

std::function<void()> clearTransferDone(CardState& state) {
  return [&state] { state.transferDone = 0; };
}

std::function<void()> clearCaptureFlags(CardState& state) {
  return [&state] {
    state.halfCounter = 0;
    state.blockReady = 0;
    state.pendingEvent = 0;
  };
}

platform::InterruptHandler completion(platform::Machine& machine, CardState& state) {
  return [&machine, &state] { completionHandler(machine, state); };
}

}  // namespace

void startPatternRecording(platform::Machine& machine, CardState& state) {
  // Rate 6144 Hz; 16-bit input, single-cycle, mono signed; 18688 samples.
  const Transfer transfer = sixteenBitTransfer(state, dmaSingleWrite, state.buffers.patternBuffer.physical(),
                                               patternBufferSamples, {0x42, 0x18, 0x00, 0xB8, 0x10, 0xFF, 0x48});
  startTransfer(machine, state, clearTransferDone(state), completion(machine, state), transfer);
}

void startPatternPlayback(platform::Machine& machine, CardState& state, uint16_t durationBlocks) {
  const auto samples = static_cast<uint32_t>(durationBlocks) * blockHalfSamples;
  const auto lengthMinusOne = static_cast<uint16_t>(samples - 1);
  // Rate 6144 Hz; 16-bit output, single-cycle, mono signed; the length low byte first.
  const Transfer transfer = sixteenBitTransfer(
      state, dmaSingleRead, state.buffers.patternBuffer.physical() + playbackStartByte, samples,
      {0x41, 0x18, 0x00, 0xB0, 0x10, static_cast<uint8_t>(lengthMinusOne & 0xFF),
       static_cast<uint8_t>(lengthMinusOne >> 8)});
  startTransfer(machine, state, clearTransferDone(state), completion(machine, state), transfer);
}

void startVoicePrompt(platform::Machine& machine, CardState& state) {
  // Rate 6144 Hz; 8-bit output, single-cycle, mono unsigned; 36864 samples, always on the 8-bit channel.
  const Transfer transfer{DmaController::eightBit,
                          state.config.dma8Channel,
                          dmaSingleRead,
                          state.buffers.voicePrompt.physical(),
                          voicePromptBytes,
                          {0x41, 0x18, 0x00, 0xC0, 0x00, 0xFF, 0x8F}};
  startTransfer(machine, state, clearTransferDone(state), completion(machine, state), transfer);
}

void startMonitorCapture(platform::Machine& machine, CardState& state, platform::Bios& bios) {
  // Rate 6144 Hz; 16-bit input, auto-init, mono signed; an interrupt every 234 samples.
  const Transfer transfer = sixteenBitTransfer(state, dmaAutoInitWrite, state.buffers.monitorDmaBuffer.physical(),
                                               monitorSamples, {0x42, 0x18, 0x00, 0xBE, 0x10, 0xE9, 0x00});
  startTransfer(machine, state, clearCaptureFlags(state),
                [&machine, &bios, &state] { monitorHandler(machine, bios, state); }, transfer);
}

void startComparisonCapture(platform::Machine& machine, CardState& state, matching::ConditioningState& conditioning,
                            matching::BlockBits& blockBits) {
  // Rate 6144 Hz; 16-bit input, auto-init, mono signed; an interrupt every 256 samples.
  const Transfer transfer = sixteenBitTransfer(state, dmaAutoInitWrite, state.buffers.blockDmaBuffer.physical(),
                                               blockDmaSamples, {0x42, 0x18, 0x00, 0xBE, 0x10, 0xFF, 0x00});
  startTransfer(machine, state, clearCaptureFlags(state),
                [&machine, &state, &conditioning, &blockBits] {
                  blockHandler(machine, state, conditioning, blockBits);
                },
                transfer);
}

void haltCardActivity(platform::Machine& machine, const CardState& state, HaltOrder order) {
  if (order == HaltOrder::irqFirst) {
    maskCardIrq(machine, state.config);
    maskSoundDma(machine, state.config);
  } else {
    maskSoundDma(machine, state.config);
    maskCardIrq(machine, state.config);
  }
  resetDsp(machine, state.config);
}

void pauseMonitor(platform::Machine& machine, const CardState& state) {
  maskCardIrq(machine, state.config);
  writeDsp(machine, state.config, dspPause16);
  maskSoundDma(machine, state.config);
}

}  // namespace soundcard
