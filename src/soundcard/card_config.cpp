/*
 * Decodes the mixer's setup bytes by masking the relevant bits and matching single-bit values, so
 * none or several set bits reach the default case.
 */
#include "soundcard/card_config.hpp"

namespace soundcard {

std::optional<IrqSetup> irqFromSetup(uint8_t interruptSetup) {
  switch (interruptSetup & 0x0F) {
    case 0x08:
      return IrqSetup{10, 0x72};
    case 0x04:
      return IrqSetup{7, 0x0F};
    case 0x02:
      return IrqSetup{5, 0x0D};
    case 0x01:
      return IrqSetup{2, 0x0A};
    default:
      return std::nullopt;
  }
}

std::optional<uint16_t> dma8FromSetup(uint8_t dmaSetup) {
  switch (dmaSetup & 0x0B) {
    case 0x01:
      return uint16_t{0};
    case 0x02:
      return uint16_t{1};
    case 0x08:
      return uint16_t{3};
    default:
      return std::nullopt;
  }
}

uint16_t dma16FromSetup(uint8_t dmaSetup, uint16_t dma8Channel) {
  // Setup 0x22 gives channel 5 beside 8-bit channel 1; 0x02 or 0x62 falls back to channel 1, which
  // hasSixteenBitChannel then reports as false.
  switch (dmaSetup & 0xE0) {
    case 0x20:
      return 5;
    case 0x40:
      return 6;
    case 0x80:
      return 7;
    default:
      return dma8Channel;
  }
}

}  // namespace soundcard
