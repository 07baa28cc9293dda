/*
 * Turns the card's two setup bytes into the interrupt line and the DMA channels they select, and
 * gives none unless exactly one of the relevant bits is set.
 */
#include "platform/devices/sound_card_config.hpp"

#include <bit>

namespace platform {

namespace {
constexpr uint8_t at2Line = 9;
}  // namespace

std::optional<uint8_t> cardInterruptLine(uint8_t interruptSetup) {
  switch (interruptSetup & (setupIrq2 | setupIrq5 | setupIrq7 | setupIrq10)) {
    case setupIrq2:
      return at2Line;
    case setupIrq5:
      return 5;
    case setupIrq7:
      return 7;
    case setupIrq10:
      return 10;
    default:
      return std::nullopt;
  }
}

std::optional<uint8_t> cardByteChannel(uint8_t dmaSetup) {
  const auto bits = static_cast<uint8_t>(dmaSetup & setupDma8Bits);
  if (std::popcount(bits) != 1) return std::nullopt;
  // The position of the single set bit is the channel number: 0x22 & 0x0B leaves 0x02, so channel
  // 1.
  return static_cast<uint8_t>(std::countr_zero(bits));
}

std::optional<uint8_t> cardWordChannel(uint8_t dmaSetup) {
  const auto bits = static_cast<uint8_t>(dmaSetup & setupDma16Bits);
  if (std::popcount(bits) != 1) return std::nullopt;
  return static_cast<uint8_t>(std::countr_zero(bits));
}

}  // namespace platform
