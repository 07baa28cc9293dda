#pragma once
// The VGA's video memory: four planes of 64 KiB behind one processor address, and the four latches between
// them and the processor. Every processor read loads all four latches from the address read; a write goes
// through the graphics controller's write mode, data rotate, function, set/reset and bit mask into the planes
// that the sequencer's map mask enables.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/video/vga_registers.hpp"

namespace platform {

// The registers that take part in a processor access, as the VGA holds them at that moment.
struct MemoryAccessSettings {
  uint8_t mapMask = 0x0F;
  uint8_t setReset = 0;
  uint8_t enableSetReset = 0;
  uint8_t colourCompare = 0;
  uint8_t dataRotate = 0;
  uint8_t readMapSelect = 0;
  uint8_t graphicsMode = 0;
  uint8_t colourDontCare = 0x0F;
  uint8_t bitMask = 0xFF;
};

class VideoMemory {
 public:
  VideoMemory();

  // A processor read at `offset` of segment A000: loads the latches, then gives read mode 0 (the byte of the
  // plane the read map selects) or read mode 1 (a bit set where the pixel's colour matches the colour compare
  // register in every plane that the colour don't care register includes).
  uint8_t read(uint16_t offset, const MemoryAccessSettings& settings);
  // A processor write at `offset` of segment A000, per write mode 0..3.
  void write(uint16_t offset, uint8_t value, const MemoryAccessSettings& settings);

  std::span<uint8_t, vgaPlaneBytes> plane(unsigned index) { return std::span<uint8_t, vgaPlaneBytes>(planes_->at(index)); }
  std::span<const uint8_t, vgaPlaneBytes> plane(unsigned index) const {
    return std::span<const uint8_t, vgaPlaneBytes>(planes_->at(index));
  }
  uint8_t latch(unsigned index) const { return latches_.at(index); }
  // All four planes to 0 (a mode set); the latches are left as they are.
  void clear();

 private:
  std::unique_ptr<std::array<std::array<uint8_t, vgaPlaneBytes>, vgaPlaneCount>> planes_;
  std::array<uint8_t, vgaPlaneCount> latches_{};
};

}  // namespace platform
