#pragma once
// The first megabyte of the PC: a flat byte array addressed by physical address = segment x 16 + offset, which
// is also what the DMA controllers are programmed with. The BIOS data area lives at 0x400 as on a PC.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

namespace platform {

struct RealModeAddress {
  uint16_t segment = 0;
  uint16_t offset = 0;
  constexpr uint32_t physical() const { return static_cast<uint32_t>(segment) * 16u + offset; }
};

class ConventionalMemory {
 public:
  static constexpr uint32_t size = 0x100000;
  // Buffers are placed between here and the start of video memory, as in a DOS program's own memory.
  static constexpr uint32_t firstFree = 0x10000;
  static constexpr uint32_t endOfFree = 0xA0000;

  ConventionalMemory();

  // A view of `bytes` bytes from `physical`; the range must lie inside the megabyte.
  std::span<uint8_t> bytes(uint32_t physical, size_t count);
  std::span<const uint8_t> bytes(uint32_t physical, size_t count) const;

  uint8_t read8(uint32_t physical) const { return data_[physical % size]; }
  void write8(uint32_t physical, uint8_t value) { data_[physical % size] = value; }
  // Little-endian words and double words, as the processor stores them.
  uint16_t read16(uint32_t physical) const;
  void write16(uint32_t physical, uint16_t value);
  uint32_t read32(uint32_t physical) const;
  void write32(uint32_t physical, uint32_t value);

  void copyIn(uint32_t physical, const void* source, size_t count);
  void copyOut(uint32_t physical, void* destination, size_t count) const;

  // Reserves `count` bytes of free memory, paragraph aligned, so that the buffer does not cross a multiple of
  // `boundary` (65536 for the 8-bit DMA controller, 131072 for the 16-bit one; 0 for no such rule): a DMA
  // controller's address wraps inside its page instead of moving on. Nothing when memory is used up.
  std::optional<RealModeAddress> place(uint32_t count, uint32_t boundary = 0);

 private:
  std::unique_ptr<uint8_t[]> data_;
  uint32_t nextFree_ = firstFree;
};

}  // namespace platform
