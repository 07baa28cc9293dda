#pragma once
// The AT's two 8237 DMA controllers: channels 0..3 move bytes, channels 4..7 move 16-bit words (channel 4 is
// the cascade of the first controller and moves nothing).
//
// Each channel has a 16-bit base and current address, a 16-bit base and current count (units - 1), a page
// register and a mode byte; each controller has a byte flip-flop for the two-byte registers. The address wraps
// inside its page: 64 KiB for the byte channels; for the word channels the address register holds the word
// address (physical / 2) and the page gives bits 17..23 (its bit 16 is ignored), so the wrap is inside 128 KiB.
// At terminal count (the count passing from 0 to 0xFFFF) a channel in auto-init mode reloads its base values;
// otherwise it masks itself, as the 8237 does.
//
// Ports, first / second controller:
//   address, count  0x00..0x07 (2 x channel, +1)   / 0xC0..0xCE (0xC0 + 4 x (channel AND 3), +2)
//   status/command  0x08 / 0xD0       request       0x09 / 0xD2     single mask  0x0A / 0xD4
//   mode            0x0B / 0xD6       flip-flop     0x0C / 0xD8     master clear 0x0D / 0xDA
//   clear all masks 0x0E / 0xDC       write masks   0x0F / 0xDE
//   pages           channel 0 0x87, 1 0x83, 2 0x81, 3 0x82, 4 0x8F, 5 0x8B, 6 0x89, 7 0x8A
// The second controller sits on even ports only; the AT ignores address bit 0 there, so odd ports alias.
//
// The device side: a card asks for a transfer of a run of bytes in the direction it needs; the controller
// moves what its programming allows (not masked, the right direction, stopping at a single-cycle terminal
// count) and says how much moved.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/machine/machine.hpp"

namespace platform {

struct DmaChannelState {
  uint16_t baseAddress = 0;
  uint16_t currentAddress = 0;
  uint16_t baseCount = 0;
  uint16_t currentCount = 0;
  uint8_t page = 0;
  uint8_t mode = 0;
  bool masked = true;
};

class DmaControllers {
 public:
  static constexpr uint8_t channelCount = 8;
  // Mode byte fields.
  static constexpr uint8_t modeChannelMask = 0x03;
  static constexpr uint8_t modeTransferMask = 0x0C;
  static constexpr uint8_t modeVerify = 0x00;
  static constexpr uint8_t modeWriteToMemory = 0x04;
  static constexpr uint8_t modeReadFromMemory = 0x08;
  static constexpr uint8_t modeAutoInit = 0x10;
  static constexpr uint8_t modeDecrement = 0x20;
  // Single mask: channel AND 3, plus this bit to mask.
  static constexpr uint8_t maskSetBit = 0x04;
  // Command register: bit 2 disables the controller.
  static constexpr uint8_t commandDisable = 0x04;
  static constexpr std::array<uint16_t, channelCount> pagePorts{0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};

  explicit DmaControllers(Machine& machine);
  ~DmaControllers();
  DmaControllers(const DmaControllers&) = delete;
  DmaControllers& operator=(const DmaControllers&) = delete;

  // A device's transfer of n bytes into memory (the controller writes memory) or out of it (the controller
  // reads memory). On the word channels n is taken in whole words. Returns the bytes that moved: 0 when the
  // channel is masked, its controller disabled or its mode the other direction; fewer than n when a
  // single-cycle transfer reached its terminal count. A verify transfer runs the address and count without
  // touching memory. Memory above the first megabyte is absent: writes there are lost, reads give 0xFF.
  size_t transferToMemory(uint8_t channel, const uint8_t* bytes, size_t n);
  size_t transferFromMemory(uint8_t channel, uint8_t* bytes, size_t n);

  // Run before every access to the controllers' ports: the device that uses a channel brings its transfer up
  // to date first, so that a change of programming takes effect from that moment. One hook; empty to clear.
  void setAccessHook(std::function<void()> hook) { accessHook_ = std::move(hook); }

  bool isMasked(uint8_t channel) const { return channels_[channel].masked; }
  const DmaChannelState& channel(uint8_t channel) const { return channels_[channel]; }
  // The physical address the channel's next unit goes to.
  uint32_t currentPhysicalAddress(uint8_t channel) const;
  // Bytes that one count of the channel moves: 1 on channels 0..3, 2 on 4..7.
  static constexpr uint32_t unitBytes(uint8_t channel) { return channel < 4 ? 1u : 2u; }

 private:
  struct Controller {
    bool highByteNext = false;  // the flip-flop
    uint8_t command = 0;
    uint8_t status = 0;         // bits 0..3: terminal count reached since the last status read
    uint8_t request = 0;
  };

  // Exactly one of toMemory (the device's bytes) and fromMemory (where the device gets them) is given.
  size_t transfer(uint8_t channel, const uint8_t* toMemory, uint8_t* fromMemory, size_t n);
  void terminalCount(uint8_t channel);
  uint8_t readPort(uint16_t port);
  void writePort(uint16_t port, uint8_t value);
  // Ports of either controller after the AT's address decoding: register number 0..15 and controller index.
  void writeRegister(int controllerIndex, int reg, uint8_t value);
  uint8_t readRegister(int controllerIndex, int reg);

  Machine& machine_;
  std::array<DmaChannelState, channelCount> channels_;
  std::array<Controller, 2> controllers_;
  std::array<uint8_t, 16> pages_{};
  std::function<void()> accessHook_;  // 0x80..0x8F: every page register, also the unused ones, holds its byte
};

}  // namespace platform
