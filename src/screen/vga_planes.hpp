#pragma once
// The graphics screen at the VGA's registers: the single-pixel operations, the clear of video memory, and the
// plane-level pieces that the diagrams build on (plane-masked writes through the bit mask, latch copies).
// Video memory is 80 bytes a pixel row in each of the four planes; pixel (x, y) is bit 7 - x mod 8 of byte
// 80y + x div 8, where y counts rows of video memory (beyond line 479 it reaches the memory below the screen).

#include <cstdint>

#include "screen/screen_state.hpp"

namespace platform {
class Machine;
class Vga;
}  // namespace platform

namespace screen {

constexpr uint16_t bytesPerPixelRow = 80;
constexpr uint8_t allPlanes = 0x0F;
constexpr uint8_t allBits = 0xFF;

constexpr uint16_t pixelOffset(uint16_t x, uint16_t y) {
  return static_cast<uint16_t>(y * bytesPerPixelRow + x / 8);
}
constexpr uint8_t pixelBit(uint16_t x) { return static_cast<uint8_t>(0x80u >> (x % 8)); }

// One register of the graphics controller (index at 3CEh, value at 3CFh) or of the sequencer.
void setGraphicsRegister(platform::Machine& machine, uint8_t index, uint8_t value);
void setSequencerRegister(platform::Machine& machine, uint8_t index, uint8_t value);
void setMapMask(platform::Machine& machine, uint8_t planes);
void setBitMask(platform::Machine& machine, uint8_t bits);
// Write mode 0..3 in the graphics mode register (read mode 0).
void selectWriteMode(platform::Machine& machine, uint8_t mode);
// What every drawing leaves behind: write mode 0, replace, set/reset off, all planes, all bits.
void restoreNormalWrites(platform::Machine& machine);

// Sets the pixel to colour 0..15 whatever it held, through set/reset and the bit mask.
void putPixel(const ScreenState& screen, uint16_t x, uint16_t y, uint8_t colour);
// Whether bit 0 of the pixel's colour is set (1, 3, 5, .., 15), read through read map 0.
bool pixelHasPlane0(const ScreenState& screen, uint16_t x, uint16_t y);
// 0 into all four planes of the whole 64 KiB, without a mode change.
void clearVideoMemory(const ScreenState& screen);

// Adds `planes` to the pixel (its colour ORed with them), with interrupts off for the sequence. A column of
// points is cheaper with the pieces below: bit mask and map mask once, then setMaskedBits for each row.
void orPixelPlanes(const ScreenState& screen, uint16_t x, uint16_t y, uint8_t planes);
// Loads the latches from the byte and writes all ones back: the bits the bit mask lets through become 1 in
// the planes the map mask enables, every other bit keeps what the latches hold.
void setMaskedBits(platform::Vga& vga, uint16_t offset);
// In write mode 1: the four planes' bytes at `from` to `to` in one read and one write.
void latchCopy(platform::Vga& vga, uint16_t from, uint16_t to);

}  // namespace screen
