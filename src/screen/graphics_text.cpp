#include "screen/graphics_text.hpp"

#include "data/program_font.hpp"
#include "platform/machine/machine.hpp"
#include "platform/video/vga.hpp"
#include "platform/video/vga_registers.hpp"
#include "screen/colours.hpp"
#include "screen/interrupts_off.hpp"
#include "screen/vga_planes.hpp"

namespace screen {

namespace {

constexpr uint16_t cellRowBytes = static_cast<uint16_t>(glyphHeight * bytesPerPixelRow);

// The write position moves as the BIOS moves its cursor: the row only grows (no scrolling in this screen), and
// a position beyond the last row draws into the video memory below the picture.
void lineFeed(platform::CursorPosition& at) {
  if (at.row < 0xFF) ++at.row;
}

void advance(platform::CursorPosition& at) {
  if (++at.column >= gridColumns) {
    at.column = 0;
    lineFeed(at);
  }
}

bool controlCode(platform::CursorPosition& at, uint8_t character) {
  switch (character) {
    case characterBell:
      return true;
    case characterBackspace:
      if (at.column > 0) --at.column;
      return true;
    case characterLineFeed:
      lineFeed(at);
      return true;
    case characterReturn:
      at.column = 0;
      return true;
    default:
      return false;
  }
}

// The registers are set so that one write per glyph row paints the cell: set/reset forces 0 into the planes
// that the colour lacks, and the glyph byte itself goes into the planes it has. Plain writes replace the byte,
// so glyph pixels get the colour and the others 0; XOR writes combine with the latches, so in the colour's
// planes the glyph pixels flip and all other pixels keep what they were.
void drawGlyph(platform::Vga& vga, platform::CursorPosition at, uint8_t character, bool xorDrawing) {
  const auto cell = static_cast<uint16_t>(at.row * cellRowBytes + at.column);
  const size_t glyph = static_cast<size_t>(character) * glyphHeight;
  for (uint8_t line = 0; line < glyphHeight; ++line) {
    const auto offset = static_cast<uint16_t>(cell + line * bytesPerPixelRow);
    if (xorDrawing) vga.readMemory(offset);
    vga.writeMemory(offset, ProgramFont[glyph + line]);
  }
}

}  // namespace

platform::CursorPosition drawGraphicsText(const ScreenState& screen, platform::CursorPosition at, uint8_t attribute,
                                          std::span<const uint8_t> text) {
  platform::Machine& machine = *screen.devices.machine;
  platform::Vga& vga = *screen.devices.vga;
  const auto colour = static_cast<uint8_t>(attribute & attributeColourMask);
  const bool xorDrawing = (attribute & attributeXor) != 0;
  withInterruptsOff(machine, [&] {
    selectWriteMode(machine, 0);
    setMapMask(machine, allPlanes);
    setBitMask(machine, allBits);
    setGraphicsRegister(machine, platform::graphicsDataRotate,
                        xorDrawing ? static_cast<uint8_t>(platform::functionXor << platform::functionSelectShift)
                                   : platform::functionReplace);
    setGraphicsRegister(machine, platform::graphicsSetReset, 0);
    setGraphicsRegister(machine, platform::graphicsEnableSetReset, static_cast<uint8_t>(~colour & allPlanes));
    for (const uint8_t character : text) {
      if (controlCode(at, character)) continue;
      drawGlyph(vga, at, character, xorDrawing);
      advance(at);
    }
    setGraphicsRegister(machine, platform::graphicsEnableSetReset, 0);
    setGraphicsRegister(machine, platform::graphicsDataRotate, platform::functionReplace);
  });
  return at;
}

}  // namespace screen
