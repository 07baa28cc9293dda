#pragma once
// The comparison capture of the program at port level, for a given length of machine time: shared by the
// capture test and the capture benchmark.

#include <array>
#include <cstdint>

#include "platform/devices/card_rig.hpp"

namespace devices_test {

struct CaptureRunResult {
  uint64_t halves = 0;
  uint64_t mismatchedHalves = 0;
  uint64_t firstMismatch = 0;
  uint64_t lateInterrupts = 0;  // handler entered at another time than the end of its half
  uint64_t droppedSamples = 0;
  uint64_t streamedSamples = 0;
};

// `line` plays on Line-In from machine time 0; expected(k) is its sample k.
template <class Expected>
CaptureRunResult runComparisonCapture(uint64_t seconds, platform::AudioSource& line, Expected expected) {
  constexpr uint32_t half = 256;
  constexpr uint8_t cardVector = 0x0D;  // IRQ 5
  CardRig rig{platform::SoundCardConfig{.lineIn = &line}};
  Machine& machine = rig.machine;
  CaptureRunResult result;
  if (!rig.resetDsp()) return result;
  rig.applyMixerSettings(0x18);
  const uint32_t buffer = machine.memory().place(2 * half * 2, 131072)->physical();
  uint64_t first = 0;
  std::array<int16_t, half> block{};

  machine.setVector(cardVector, [&] {
    const Nanoseconds entered = machine.now();
    rig.acknowledgeAndEnd(5);
    // Which half is meant is known only by counting interrupts from the start.
    const uint64_t h = result.halves;
    machine.memory().copyOut(buffer + (h % 2) * half * 2, block.data(), sizeof block);
    const uint64_t start = first + h * half;
    if (entered != platform::timeOfCount(start + half, platform::cardSampleRate)) ++result.lateInterrupts;
    for (uint32_t i = 0; i < half; ++i) {
      if (block[i] != expected(start + i)) {
        if (result.mismatchedHalves++ == 0) result.firstMismatch = h;
        break;
      }
    }
    ++result.halves;
  });

  // startComparisonCapture: interrupts off, DMA 0x54 + channel over 512 words, the DSP's commands, unmask.
  machine.disableInterrupts();
  rig.programDma(5, 0x54, buffer, 2 * half);
  for (uint8_t byte : {0x42, 0x18, 0x00, 0xBE, 0x10, 0xFF, 0x00}) rig.writeDsp(byte);
  first = platform::countAtTime(machine.now(), platform::cardSampleRate);
  rig.setIrqMasked(5, false);
  machine.enableInterrupts();

  const uint64_t wanted = seconds * platform::cardSampleRate / half;
  while (result.halves < wanted) machine.idle();

  // pauseMonitor.
  rig.setIrqMasked(5, true);
  rig.writeDsp(0xD5);
  machine.out8(0xD4, 0x05);
  result.droppedSamples = rig.card->droppedSamples();
  result.streamedSamples = rig.card->streamedSamples();
  return result;
}

inline CaptureRunResult runComparisonCapture(uint64_t seconds, KnownSource& line) {
  return runComparisonCapture(seconds, line, knownSample);
}

}  // namespace devices_test
