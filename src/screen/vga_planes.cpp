/*
 * Changes or tests pixels by programming the VGA's sequencer and graphics controller and then
 * touching bytes of video memory. The registers and latches are shared state, so the single-pixel
 * operations run with interrupts off and leave the bit mask full. Settings they do not make
 * themselves are expected as restoreNormalWrites leaves them. setMaskedBits and latchCopy set no
 * register and depend on the caller's mode and masks.
 */
#include "screen/vga_planes.hpp"

#include "platform/machine/machine.hpp"
#include "platform/video/vga.hpp"
#include "platform/video/vga_registers.hpp"
#include "screen/interrupts_off.hpp"

namespace screen {

namespace {
constexpr uint8_t readMap0 = 0;
constexpr uint8_t writeMode0 = 0;
}  // namespace

// Index and value are two port writes; if an interrupt selected another index between them, the
// value would land in the wrong register.
void setGraphicsRegister(platform::Machine& machine, uint8_t index, uint8_t value) {
  machine.out8(platform::vgaGraphicsIndex, index);
  machine.out8(platform::vgaGraphicsData, value);
}

void setSequencerRegister(platform::Machine& machine, uint8_t index, uint8_t value) {
  machine.out8(platform::vgaSequencerIndex, index);
  machine.out8(platform::vgaSequencerData, value);
}

void setMapMask(platform::Machine& machine, uint8_t planes) {
  setSequencerRegister(machine, platform::sequencerMapMask, planes);
}

void setBitMask(platform::Machine& machine, uint8_t bits) {
  setGraphicsRegister(machine, platform::graphicsBitMask, bits);
}

void selectWriteMode(platform::Machine& machine, uint8_t mode) {
  setGraphicsRegister(machine, platform::graphicsMode, static_cast<uint8_t>(mode & platform::writeModeMask));
}

void restoreNormalWrites(platform::Machine& machine) {
  selectWriteMode(machine, writeMode0);
  setGraphicsRegister(machine, platform::graphicsDataRotate, platform::functionReplace);
  setGraphicsRegister(machine, platform::graphicsEnableSetReset, 0);
  setMapMask(machine, allPlanes);
  setBitMask(machine, allBits);
}

// Pixel (13, 2) lies in byte 2 * 80 + 1 = 161, at bit 0x80 >> 5 = 0x04. The map mask is not set
// here: all four planes must already be enabled, or some would keep the old colour's bits.
void putPixel(const ScreenState& screen, uint16_t x, uint16_t y, uint8_t colour) {
  platform::Machine& machine = *screen.devices.machine;
  platform::Vga& vga = *screen.devices.vga;
  withInterruptsOff(machine, [&] {
    selectWriteMode(machine, writeMode0);
    setGraphicsRegister(machine, platform::graphicsEnableSetReset, allPlanes);
    setGraphicsRegister(machine, platform::graphicsSetReset, static_cast<uint8_t>(colour & allPlanes));
    setBitMask(machine, pixelBit(x));
    const uint16_t offset = pixelOffset(x, y);
    // The read loads the latches, which keep the byte's other seven pixels; set/reset supplies the colour.
    vga.writeMemory(offset, vga.readMemory(offset));
    setGraphicsRegister(machine, platform::graphicsEnableSetReset, 0);
    setBitMask(machine, allBits);
  });
}

bool pixelHasPlane0(const ScreenState& screen, uint16_t x, uint16_t y) {
  platform::Machine& machine = *screen.devices.machine;
  platform::Vga& vga = *screen.devices.vga;
  return withInterruptsOff(machine, [&] {
    selectWriteMode(machine, writeMode0);
    setGraphicsRegister(machine, platform::graphicsReadMapSelect, readMap0);
    const bool set = (vga.readMemory(pixelOffset(x, y)) & pixelBit(x)) != 0;
    setBitMask(machine, allBits);
    return set;
  });
}

void clearVideoMemory(const ScreenState& screen) {
  platform::Machine& machine = *screen.devices.machine;
  platform::Vga& vga = *screen.devices.vga;
  setMapMask(machine, allPlanes);
  setBitMask(machine, allBits);
  // The counter has 32 bits because a 16-bit one would wrap to 0 before it reached the 65536 bytes
  // of a plane, and the loop would not end.
  for (uint32_t offset = 0; offset < platform::vgaPlaneBytes; ++offset) {
    const auto at = static_cast<uint16_t>(offset);
    vga.readMemory(at);
    vga.writeMemory(at, 0);
  }
}

// Colour 1 with planes 4 becomes 5, since planes outside the map mask are not written. Write mode
// 0 with set/reset off must already be in force.
void orPixelPlanes(const ScreenState& screen, uint16_t x, uint16_t y, uint8_t planes) {
  platform::Machine& machine = *screen.devices.machine;
  withInterruptsOff(machine, [&] {
    setMapMask(machine, static_cast<uint8_t>(planes & allPlanes));
    setBitMask(machine, pixelBit(x));
    setMaskedBits(*screen.devices.vga, pixelOffset(x, y));
    setMapMask(machine, allPlanes);
    setBitMask(machine, allBits);
  });
}

void setMaskedBits(platform::Vga& vga, uint16_t offset) {
  vga.readMemory(offset);
  vga.writeMemory(offset, allBits);
}

// In write mode 1 the latches supply the data and the 0 is ignored; the map mask still selects the
// planes written.
void latchCopy(platform::Vga& vga, uint16_t from, uint16_t to) {
  vga.readMemory(from);
  vga.writeMemory(to, 0);
}

}  // namespace screen
