#pragma once
// The card as the program knows it after the probe: its base port, DSP version, interrupt line and DMA
// channels, and the ports of a Sound Blaster 16 relative to the base port.

#include <array>
#include <cstdint>
#include <optional>

namespace soundcard {

// Card ports, relative to the base port.
inline constexpr uint16_t mixerIndexPort = 0x4;      // write: mixer index
inline constexpr uint16_t mixerDataPort = 0x5;       // read/write: mixer data
inline constexpr uint16_t dspResetPort = 0x6;        // write: DSP reset
inline constexpr uint16_t dspReadDataPort = 0xA;     // read: DSP read data
inline constexpr uint16_t dspWritePort = 0xC;        // write: command/data; read: bit 7 set = busy
inline constexpr uint16_t dspReadStatusPort = 0xE;   // read: bit 7 set = data ready; acknowledges 8-bit DMA
inline constexpr uint16_t dspAcknowledge16Port = 0xF;  // read: acknowledges 16-bit DMA
inline constexpr uint8_t dspStatusBit = 0x80;

// The base ports the probe tries, in this order; the first one is also the value before the probe.
inline constexpr std::array<uint16_t, 4> probedBasePorts{0x220, 0x240, 0x260, 0x280};

struct CardConfig {
  uint16_t basePort = probedBasePorts[0];
  uint8_t dspMajor = 0;
  uint8_t dspMinor = 0;
  uint16_t irqLine = 0;      // 2, 5, 7 or 10
  uint8_t irqVector = 0;     // the vector that belongs to irqLine
  uint16_t dma8Channel = 0;  // 0, 1 or 3
  uint16_t dma16Channel = 0;  // 5, 6 or 7; or dma8Channel when the card has no 16-bit channel
};

struct IrqSetup {
  uint16_t irqLine = 0;
  uint8_t irqVector = 0;
};

// Mixer register 0x80: its low four bits must name exactly one line; the upper four bits are ignored.
std::optional<IrqSetup> irqFromSetup(uint8_t interruptSetup);
// Mixer register 0x81: the 8-bit channel is exactly one of bits 0, 1 and 3 (channel 2 is never taken).
std::optional<uint16_t> dma8FromSetup(uint8_t dmaSetup);
// The 16-bit channel is exactly one of bits 5, 6 and 7; otherwise 16-bit transfers use the 8-bit channel.
uint16_t dma16FromSetup(uint8_t dmaSetup, uint16_t dma8Channel);

// Whether 16-bit transfers go over the second DMA controller (in words) or the first one (in bytes).
inline bool hasSixteenBitChannel(const CardConfig& config) { return config.dma16Channel != config.dma8Channel; }

}  // namespace soundcard
