#pragma once
// The two DMA controllers as the card's transfers program them.

#include <cstdint>

#include "platform/machine/machine.hpp"
#include "soundcard/card_config.hpp"

namespace soundcard {

enum class DmaController : uint8_t { eightBit, sixteenBit };

// Where a transfer of 16-bit samples runs, and how many controller counts one sample takes.
struct DmaPath {
  DmaController controller = DmaController::eightBit;
  uint16_t channel = 0;
  uint32_t unitsPerSample = 2;
};

// The 16-bit path: the second controller with dma16Channel, counting in words; or, when the card has no
// 16-bit channel, the first controller with dma8Channel, counting in bytes (the card moves each sample as
// two bytes).
DmaPath sixteenBitPath(const CardConfig& config);

// Mode byte bases; the channel number (AND 3 on the 16-bit controller) is added.
inline constexpr uint8_t dmaSingleWrite = 0x44;     // single, no auto-init, write to memory
inline constexpr uint8_t dmaSingleRead = 0x48;      // single, no auto-init, read from memory
inline constexpr uint8_t dmaAutoInitWrite = 0x54;   // single, auto-init, write to memory

// Masks the channel, programs mode, address, page and count (length - 1, in the controller's units), and
// unmasks it. The physical address is where the transfer starts.
void programDmaChannel(platform::Machine& machine, DmaController controller, uint16_t channel, uint8_t mode,
                       uint32_t physical, uint32_t length);

// Masks the channel of the 16-bit path.
void maskSoundDma(platform::Machine& machine, const CardConfig& config);

}  // namespace soundcard
