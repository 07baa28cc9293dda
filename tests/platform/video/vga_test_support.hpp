#pragma once
// Port-level helpers for the VGA tests: register writes as the program makes them, and the moment at which the
// display shows what was set.

#include <cstdint>

#include "platform/machine/machine.hpp"
#include "platform/video/crt_timing.hpp"
#include "platform/video/vga.hpp"
#include "platform/video/vga_registers.hpp"

namespace platform::testing {

inline void setSequencer(Machine& machine, uint8_t index, uint8_t value) {
  machine.out8(vgaSequencerIndex, index);
  machine.out8(vgaSequencerData, value);
}

inline void setGraphics(Machine& machine, uint8_t index, uint8_t value) {
  machine.out8(vgaGraphicsIndex, index);
  machine.out8(vgaGraphicsData, value);
}

inline void setCrtc(Machine& machine, uint8_t index, uint8_t value) {
  machine.out8(vgaCrtcIndex, index);
  machine.out8(vgaCrtcData, value);
}

inline uint8_t readCrtc(Machine& machine, uint8_t index) {
  machine.out8(vgaCrtcIndex, index);
  return machine.in8(vgaCrtcData);
}

// Resets the flip-flop, writes the register and opens the display again (palette address source set).
inline void setAttribute(Machine& machine, uint8_t index, uint8_t value) {
  machine.in8(vgaInputStatus1);
  machine.out8(vgaAttributePort, index);
  machine.out8(vgaAttributePort, value);
  machine.out8(vgaAttributePort, attributePaletteAddressSource);
}

inline void setStartAddress(Machine& machine, uint16_t address) {
  setCrtc(machine, crtcStartAddressHigh, static_cast<uint8_t>(address >> 8));
  setCrtc(machine, crtcStartAddressLow, static_cast<uint8_t>(address & 0xFF));
}

// Moves machine time to the beginning of a frame scanned with everything set so far (a retrace has passed).
inline void showNextFrames(Machine& machine) {
  const uint64_t frame = beamPositionAt(machine.now()).frame;
  machine.clock().advanceTo(timeOfCount(frame + 2, framesPerSecond));
}

// The colour of a pixel of video memory, counted linearly as 640y + x.
inline uint8_t memoryPixel(const Vga& vga, uint32_t index) {
  const auto offset = static_cast<uint16_t>(index / 8);
  const unsigned bit = 7 - index % 8;
  uint8_t colour = 0;
  for (unsigned p = 0; p < vgaPlaneCount; ++p) colour = static_cast<uint8_t>(colour | (((vga.plane(p)[offset] >> bit) & 1u) << p));
  return colour;
}

}  // namespace platform::testing
