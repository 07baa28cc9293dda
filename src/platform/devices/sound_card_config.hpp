#pragma once
// The sound card as the host finds it: present or not, its base port, its DSP version, the interrupt and
// DMA setup that the card's setup software left in mixer registers 0x80 and 0x81, and what is plugged into
// its three inputs and its output.

#include <cstdint>
#include <optional>

#include "platform/machine/audio_stream.hpp"

namespace platform {

struct SoundCardConfig {
  bool present = true;
  uint16_t basePort = 0x220;  // 0x220, 0x240, 0x260 or 0x280
  uint8_t dspMajor = 4;
  uint8_t dspMinor = 13;
  uint8_t interruptSetup = 0x02;  // mixer 0x80: IRQ 5
  uint8_t dmaSetup = 0x22;        // mixer 0x81: DMA 1 and 5
  AudioSource* lineIn = nullptr;  // a null input is silence
  AudioSource* cd = nullptr;
  AudioSource* microphone = nullptr;
  AudioSink* output = nullptr;    // a null output goes nowhere
};

// Interrupt setup bits (mixer 0x80) and the AT interrupt line each one drives. "IRQ 2" is the ISA bus pin
// that the AT wires to line 9 of its second interrupt controller.
constexpr uint8_t setupIrq2 = 0x01;
constexpr uint8_t setupIrq5 = 0x02;
constexpr uint8_t setupIrq7 = 0x04;
constexpr uint8_t setupIrq10 = 0x08;
// DMA setup bits (mixer 0x81): channels 0, 1 and 3 for bytes, 5, 6 and 7 for words.
constexpr uint8_t setupDma8Bits = 0x0B;
constexpr uint8_t setupDma16Bits = 0xE0;

// The line the card raises: the one of the four setup bits that is set; none when there is not exactly one.
std::optional<uint8_t> cardInterruptLine(uint8_t interruptSetup);
// The byte channel: exactly one of bits 0, 1 and 3; otherwise the card has none.
std::optional<uint8_t> cardByteChannel(uint8_t dmaSetup);
// The word channel: exactly one of bits 5, 6 and 7; otherwise the card has none, and its 16-bit transfers
// go through the byte channel, two bytes a sample.
std::optional<uint8_t> cardWordChannel(uint8_t dmaSetup);

}  // namespace platform
