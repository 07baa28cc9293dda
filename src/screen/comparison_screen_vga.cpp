#include "screen/comparison_screen_vga.hpp"

#include "platform/machine/machine.hpp"
#include "platform/video/vga.hpp"
#include "platform/video/vga_registers.hpp"
#include "screen/interrupts_off.hpp"
#include "screen/vga_planes.hpp"

namespace screen {

namespace {

// The last line shown from the display start; the lines after it show memory from address 0.
constexpr uint16_t splitLine = 336;
constexpr uint8_t splitModeControl = platform::modeControlGraphics | platform::modeControlPanningCompatibility;
constexpr uint8_t writeMode0 = 0;
constexpr uint8_t writeMode1 = 1;

void writeCrtc(platform::Machine& machine, uint8_t index, uint8_t value) {
  machine.out8(platform::vgaCrtcIndex, index);
  machine.out8(platform::vgaCrtcData, value);
}

uint8_t readCrtc(platform::Machine& machine, uint8_t index) {
  machine.out8(platform::vgaCrtcIndex, index);
  return machine.in8(platform::vgaCrtcData);
}

// The attribute controller takes index and data in turn on one port; reading input status 1 first puts its
// flip-flop on the index. Writing an index clears the palette address source, which blanks the picture until
// the source is set again.
void writeAttribute(platform::Machine& machine, uint8_t index, uint8_t value) {
  machine.in8(platform::vgaInputStatus1);
  machine.out8(platform::vgaAttributePort, index);
  machine.out8(platform::vgaAttributePort, value);
  machine.out8(platform::vgaAttributePort, platform::attributePaletteAddressSource);
}

void selectPoint(platform::Machine& machine, PlanePen& pen, uint32_t pixel, uint8_t planes) {
  if (pen.mapMask != planes) {
    setMapMask(machine, planes);
    pen.mapMask = planes;
  }
  const auto bit = static_cast<uint8_t>(0x80u >> (pixel % 8));
  if (pen.bitMask != bit) {
    setBitMask(machine, bit);
    pen.bitMask = bit;
  }
}

}  // namespace

void waitVerticalRetrace(const ScreenState& screen) {
  platform::Machine& machine = *screen.devices.machine;
  while ((machine.in8(platform::vgaInputStatus1) & platform::statusVerticalRetrace) != 0) machine.idle();
  while ((machine.in8(platform::vgaInputStatus1) & platform::statusVerticalRetrace) == 0) machine.idle();
}

void setSplitScreen(const ScreenState& screen) {
  platform::Machine& machine = *screen.devices.machine;
  waitVerticalRetrace(screen);
  withInterruptsOff(machine, [&] {
    writeAttribute(machine, platform::attributeModeControl, splitModeControl);
    writeCrtc(machine, platform::crtcLineCompare, static_cast<uint8_t>(splitLine & 0xFF));
    const uint8_t overflow = readCrtc(machine, platform::crtcOverflow);
    writeCrtc(machine, platform::crtcOverflow, static_cast<uint8_t>(overflow | platform::overflowLineCompareBit8));
    const uint8_t maximumScanLine = readCrtc(machine, platform::crtcMaximumScanLine);
    writeCrtc(machine, platform::crtcMaximumScanLine,
              static_cast<uint8_t>(maximumScanLine & ~platform::maximumScanLineLineCompareBit9));
  });
}

void setDisplayStart(const ScreenState& screen, uint32_t position, bool vertSync) {
  platform::Machine& machine = *screen.devices.machine;
  withInterruptsOff(machine, [&] {
    const auto startAddress = static_cast<uint16_t>(position / 8);
    writeCrtc(machine, platform::crtcStartAddressLow, static_cast<uint8_t>(startAddress & 0xFF));
    writeCrtc(machine, platform::crtcStartAddressHigh, static_cast<uint8_t>(startAddress >> 8));
    // The CRT controller takes the start address at the retrace: panning set once the retrace has begun
    // moves the picture in the same frame as the new start address, so the scrolling does not tremble.
    if (vertSync) waitVerticalRetrace(screen);
    writeAttribute(machine, platform::attributeHorizontalPanning, static_cast<uint8_t>(position % 8));
  });
}

void beginPlaneWrites(const ScreenState& screen, PlanePen& pen) {
  platform::Machine& machine = *screen.devices.machine;
  selectWriteMode(machine, writeMode0);
  setGraphicsRegister(machine, platform::graphicsEnableSetReset, 0);
  setGraphicsRegister(machine, platform::graphicsDataRotate, platform::functionReplace);
  pen = PlanePen{};
}

void addPlanes(const ScreenState& screen, PlanePen& pen, uint32_t pixel, uint8_t planes) {
  selectPoint(*screen.devices.machine, pen, pixel, planes);
  setMaskedBits(*screen.devices.vga, static_cast<uint16_t>(pixel / 8));
}

void clearPixel(const ScreenState& screen, PlanePen& pen, uint32_t pixel) {
  selectPoint(*screen.devices.machine, pen, pixel, allPlanes);
  platform::Vga& vga = *screen.devices.vga;
  const auto offset = static_cast<uint16_t>(pixel / 8);
  vga.readMemory(offset);
  vga.writeMemory(offset, 0);
}

void beginLatchCopies(const ScreenState& screen, PlanePen& pen) {
  platform::Machine& machine = *screen.devices.machine;
  if (pen.mapMask != allPlanes) {
    setMapMask(machine, allPlanes);
    pen.mapMask = allPlanes;
  }
  selectWriteMode(machine, writeMode1);
}

void endPlaneWrites(const ScreenState& screen, PlanePen& pen) {
  restoreNormalWrites(*screen.devices.machine);
  pen = PlanePen{allPlanes, allBits};
}

}  // namespace screen
