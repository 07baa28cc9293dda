/*
 * Models the data path between the processor and the VGA's four planes. A read fills the latches
 * from all planes before it works out its answer, and a write mixes those latches, not the bytes
 * now at the target, into each enabled plane. Writing part of a byte therefore needs a read of the
 * same offset first, or bits from another address are stored. Register settings come with each
 * call; only planes and latches persist.
 */
#include "platform/video/video_memory.hpp"

namespace platform {

namespace {
// Bits shifted out on the right come back on the left: 81h rotated by 1 gives C0h.
uint8_t rotateRight(uint8_t value, unsigned count) {
  count &= 7u;
  if (count == 0) return value;
  return static_cast<uint8_t>((value >> count) | (value << (8u - count)));
}

// A set/reset bit widened to the whole byte of its plane.
uint8_t spread(uint8_t bits, unsigned plane) { return ((bits >> plane) & 1u) != 0 ? 0xFF : 0x00; }

uint8_t combine(uint8_t data, uint8_t latch, uint8_t function) {
  switch (function) {
    case functionAnd: return static_cast<uint8_t>(data & latch);
    case functionOr: return static_cast<uint8_t>(data | latch);
    case functionXor: return static_cast<uint8_t>(data ^ latch);
    default: return data;
  }
}
}  // namespace

// The 256 KiB of planes live on the heap, which keeps the object itself small.
VideoMemory::VideoMemory() : planes_(std::make_unique<std::array<std::array<uint8_t, vgaPlaneBytes>, vgaPlaneCount>>()) {
  clear();
}

void VideoMemory::clear() {
  for (auto& bytes : *planes_) bytes.fill(0);
}

uint8_t VideoMemory::read(uint16_t offset, const MemoryAccessSettings& settings) {
  // All four latches are loaded even when one plane's byte is returned, because a later write may
  // draw on any of them.
  for (unsigned p = 0; p < vgaPlaneCount; ++p) latches_[p] = (*planes_)[p][offset];
  if ((settings.graphicsMode & readModeColourCompare) == 0) {
    return latches_[settings.readMapSelect & readMapMask];
  }
  // Collects a 1 for each pixel that differs in some included plane, then inverts. With no plane
  // included nothing can differ, and the result is FFh.
  uint8_t differs = 0;
  for (unsigned p = 0; p < vgaPlaneCount; ++p) {
    if (((settings.colourDontCare >> p) & 1u) == 0) continue;
    differs = static_cast<uint8_t>(differs | (latches_[p] ^ spread(settings.colourCompare, p)));
  }
  return static_cast<uint8_t>(~differs);
}

void VideoMemory::write(uint16_t offset, uint8_t value, const MemoryAccessSettings& settings) {
  const uint8_t writeMode = settings.graphicsMode & writeModeMask;
  const uint8_t rotated = rotateRight(value, settings.dataRotate & rotateCountMask);
  const uint8_t function = (settings.dataRotate >> functionSelectShift) & functionSelectMask;
  for (unsigned p = 0; p < vgaPlaneCount; ++p) {
    if (((settings.mapMask >> p) & 1u) == 0) continue;
    uint8_t& target = (*planes_)[p][offset];
    const uint8_t latch = latches_[p];
    uint8_t data = 0;
    uint8_t mask = settings.bitMask;
    switch (writeMode) {
      case 0:
        data = ((settings.enableSetReset >> p) & 1u) != 0 ? spread(settings.setReset, p) : rotated;
        break;
      case 1:
        // Latch copy: the bytes read last go to every enabled plane, whatever the data and the bit mask.
        target = latch;
        continue;
      case 2:
        data = spread(value, p);
        break;
      default:
        // Write mode 3: the rotated data, ANDed with the bit mask, selects the bits that take the set/reset colour.
        data = spread(settings.setReset, p);
        mask = static_cast<uint8_t>(mask & rotated);
        break;
    }
    const uint8_t result = combine(data, latch, function);
    // Bits outside the mask come from the latch: result FFh, mask 0Fh and latch A0h store AFh.
    target = static_cast<uint8_t>((result & mask) | (latch & static_cast<uint8_t>(~mask)));
  }
}

}  // namespace platform
