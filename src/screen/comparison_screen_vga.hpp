#pragma once
// The VGA work of the comparison screen: the split screen that keeps the status panel still below the
// scrolling diagrams, the display start with pixel panning that does the scrolling, the wait for the vertical
// retrace, and the plane writes the diagrams are drawn with. Everything goes through the VGA's ports and
// segment A000, as the program drove the card.

#include <cstdint>

#include "screen/screen_state.hpp"

namespace screen {

// Memory pixel (x, y) has the linear index 640y + x; eight pixels a byte, bit 7 leftmost.
inline constexpr uint32_t pixelsPerRow = 640;

// Waits while input status 1 reports vertical retrace, then until it reports it again: returns at the start of
// the next retrace. Each read is followed by a machine wait step, so the virtual clock jumps to the edges.
void waitVerticalRetrace(const ScreenState& screen);

// Lines 0..336 show memory from the display start, lines 337..479 memory from address 0, never panned: after a
// retrace the attribute mode control becomes graphics with pixel-panning compatibility, the line compare 336.
void setSplitScreen(const ScreenState& screen);

// The top-left pixel of the diagram area becomes memory pixel `position`: the start address position / 8
// (low byte, then high byte), with `vertSync` the wait for the retrace, then the pixel panning position mod 8.
// Interrupts stay disabled from the first register write to the last, the retrace wait included.
void setDisplayStart(const ScreenState& screen, uint32_t position, bool vertSync);

// Plane writes as the diagrams make them: each point sets the bits of its planes in one column, leaving the
// other planes and the other seven pixels of its byte alone. The pen remembers the map mask and the bit mask
// last written, so a column of points costs one register write. Callers hold interrupts off around a run.
struct PlanePen {
  uint8_t mapMask = 0xFF;  // 0xFF: not known
  uint8_t bitMask = 0x00;  // 0x00: not known
};

// Write mode 0 without set/reset or rotation, so that the data byte goes straight into the planes.
void beginPlaneWrites(const ScreenState& screen, PlanePen& pen);
// Adds `planes` (bit 0 = plane 0) to the pixel with linear index `pixel`.
void addPlanes(const ScreenState& screen, PlanePen& pen, uint32_t pixel, uint8_t planes);
// Clears the pixel with linear index `pixel` in all four planes.
void clearPixel(const ScreenState& screen, PlanePen& pen, uint32_t pixel);
// Write mode 1 on all planes: each latch copy moves one byte of all four planes at once.
void beginLatchCopies(const ScreenState& screen, PlanePen& pen);
// Write mode 0, all planes, all bits: what every other drawing of the program expects to find.
void endPlaneWrites(const ScreenState& screen, PlanePen& pen);

}  // namespace screen
