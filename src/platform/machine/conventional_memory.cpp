/*
 * Serves the megabyte as checked views, as little-endian words built from single bytes, and as
 * buffers that place hands out at rising addresses without ever taking one back. Views and copies
 * must lie inside the megabyte, whereas read8 and write8 wrap, so a word at 0xFFFFF has its high
 * byte at address 0.
 */
#include "platform/machine/conventional_memory.hpp"

#include <cassert>

namespace platform {

ConventionalMemory::ConventionalMemory() : data_(new uint8_t[size]()) {}

std::span<uint8_t> ConventionalMemory::bytes(uint32_t physical, size_t count) {
  // Subtracting after the first test cannot wrap, and an empty range at the very end is allowed.
  assert(physical <= size && count <= size - physical);
  return {data_.get() + physical, count};
}

std::span<const uint8_t> ConventionalMemory::bytes(uint32_t physical, size_t count) const {
  assert(physical <= size && count <= size - physical);
  return {data_.get() + physical, count};
}

uint16_t ConventionalMemory::read16(uint32_t physical) const {
  return static_cast<uint16_t>(read8(physical) | (read8(physical + 1) << 8));
}

void ConventionalMemory::write16(uint32_t physical, uint16_t value) {
  write8(physical, static_cast<uint8_t>(value));
  write8(physical + 1, static_cast<uint8_t>(value >> 8));
}

uint32_t ConventionalMemory::read32(uint32_t physical) const {
  return read16(physical) | (static_cast<uint32_t>(read16(physical + 2)) << 16);
}

void ConventionalMemory::write32(uint32_t physical, uint32_t value) {
  write16(physical, static_cast<uint16_t>(value));
  write16(physical + 2, static_cast<uint16_t>(value >> 16));
}

void ConventionalMemory::copyIn(uint32_t physical, const void* source, size_t count) {
  if (count == 0) return;
  std::memcpy(bytes(physical, count).data(), source, count);
}

void ConventionalMemory::copyOut(uint32_t physical, void* destination, size_t count) const {
  if (count == 0) return;
  std::memcpy(destination, bytes(physical, count).data(), count);
}

std::optional<RealModeAddress> ConventionalMemory::place(uint32_t count, uint32_t boundary) {
  uint32_t start = (nextFree_ + 15u) & ~15u;
  // With boundary 0x10000, 0x100 bytes at 0x1FFF0 would end at 0x200EF, so they move to 0x20000. A
  // buffer larger than the boundary is not moved.
  if (boundary != 0 && count <= boundary && start / boundary != (start + count - 1) / boundary) {
    start = (start / boundary + 1) * boundary;
  }
  // A refusal leaves nextFree_ as it was, so a smaller request may still succeed.
  if (count == 0 || start > endOfFree || count > endOfFree - start) return std::nullopt;
  nextFree_ = start + count;
  // Segment-aligned placement: the offset is 0, so a buffer of up to 64 KiB is reachable from its segment.
  return RealModeAddress{static_cast<uint16_t>(start >> 4), 0};
}

}  // namespace platform
