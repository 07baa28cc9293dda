/*
 * Programs the PC's two DMA controllers for sound transfers through their I/O ports. A channel
 * number is first turned into the set of ports that serve it, and the programming sequence then
 * runs on those ports alone. Whether the 16-bit or the 8-bit channel is used follows the card's
 * configuration, and masking makes the same choice as the path does.
 */
#include "soundcard/sound_dma.hpp"

#include <array>

namespace soundcard {

namespace {

struct ControllerPorts {
  uint16_t singleMask;
  uint16_t mode;
  uint16_t flipFlop;
};

constexpr ControllerPorts firstController{0x0A, 0x0B, 0x0C};
constexpr ControllerPorts secondController{0xD4, 0xD6, 0xD8};
constexpr uint8_t maskBit = 0x04;
// Page registers by channel; channels 2 and 4 are never used for sound.
constexpr std::array<uint16_t, 8> pagePorts{0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};

struct ChannelPorts {
  ControllerPorts controller;
  uint8_t channelBits;  // the channel as the mask and mode registers name it
  uint16_t address;
  uint16_t count;
  uint16_t page;
};

ChannelPorts channelPorts(DmaController controller, uint16_t channel) {
  if (controller == DmaController::eightBit) {
    const auto address = static_cast<uint16_t>(2 * channel);
    return {firstController, static_cast<uint8_t>(channel), address, static_cast<uint16_t>(address + 1),
            pagePorts[channel & 7]};
  }
  // Channel 5 gives bits 1, address port 0xC4, count port 0xC6 and page port 0x8B; the address and
  // count registers lie two ports apart here, but one apart on the first controller.
  const auto bits = static_cast<uint8_t>(channel & 3);
  const auto address = static_cast<uint16_t>(0xC0 + 4 * bits);
  return {secondController, bits, address, static_cast<uint16_t>(address + 2), pagePorts[channel & 7]};
}

void writeWord(platform::Machine& machine, uint16_t port, uint16_t value) {
  machine.out8(port, static_cast<uint8_t>(value & 0xFF));
  machine.out8(port, static_cast<uint8_t>(value >> 8));
}

}  // namespace

// 18688 samples become 18688 counts on the second controller and 37376 on the first.
DmaPath sixteenBitPath(const CardConfig& config) {
  if (hasSixteenBitChannel(config)) return {DmaController::sixteenBit, config.dma16Channel, 1};
  return {DmaController::eightBit, config.dma8Channel, 2};
}

void programDmaChannel(platform::Machine& machine, DmaController controller, uint16_t channel, uint8_t mode,
                       uint32_t physical, uint32_t length) {
  const ChannelPorts ports = channelPorts(controller, channel);
  // The 16-bit controller takes the word address; the page names the same 64 KiB either way.
  const uint32_t address = controller == DmaController::eightBit ? physical : physical / 2;
  machine.out8(ports.controller.singleMask, static_cast<uint8_t>(ports.channelBits + maskBit));
  // The address and count ports take a word as two bytes, and the flip-flop picks which;
  // uncleared, the low byte could land in the high half.
  machine.out8(ports.controller.flipFlop, mode);  // any value clears the flip-flop
  machine.out8(ports.controller.mode, static_cast<uint8_t>(mode + ports.channelBits));
  writeWord(machine, ports.address, static_cast<uint16_t>(address & 0xFFFF));
  machine.out8(ports.page, static_cast<uint8_t>(physical / 65536));
  // The controller moves one unit more than its count, so length runs 1..65536; 0 would wrap to
  // 0xFFFF and move 65536 units.
  writeWord(machine, ports.count, static_cast<uint16_t>(length - 1));
  machine.out8(ports.controller.singleMask, ports.channelBits);
}

void maskSoundDma(platform::Machine& machine, const CardConfig& config) {
  if (hasSixteenBitChannel(config)) {
    machine.out8(secondController.singleMask, static_cast<uint8_t>((config.dma16Channel & 3) + maskBit));
  } else {
    machine.out8(firstController.singleMask, static_cast<uint8_t>(config.dma8Channel + maskBit));
  }
}

}  // namespace soundcard
