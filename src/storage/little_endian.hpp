/*
 * Stores and reads 16-bit and 32-bit numbers low byte first, so 0x12345678 becomes 78 56 34 12.
 * The spans are not checked: callers must supply at least 2 or 4 bytes.
 */
#pragma once
// Numbers in files are little-endian, as the processor stores them.

#include <cstdint>
#include <span>

namespace storage {

constexpr void putLe16(std::span<uint8_t> at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

constexpr void putLe32(std::span<uint8_t> at, uint32_t value) {
  putLe16(at, static_cast<uint16_t>(value));
  putLe16(at.subspan(2), static_cast<uint16_t>(value >> 16));
}

constexpr uint16_t getLe16(std::span<const uint8_t> at) {
  return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

constexpr uint32_t getLe32(std::span<const uint8_t> at) {
  // The high half is widened before the shift, which would otherwise be done in a signed int.
  return getLe16(at) | (static_cast<uint32_t>(getLe16(at.subspan(2))) << 16);
}

}  // namespace storage
