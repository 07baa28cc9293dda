/*
 * Draws the dotted grid and, over it, one point in each of the 468 trace columns. traceFrame sums
 * the raw samples, smooths them, then swaps each column's old point for the new one, remembering
 * its row in traceRows. The grid has to be on the screen first, because the erase reads plane 0
 * back to learn which colour to restore.
 */
#include "control/manager_trace.hpp"

#include "matching/conditioning.hpp"
#include "screen/colours.hpp"
#include "screen/vga_planes.hpp"

namespace control {
namespace {

constexpr uint16_t gridLeft = 12;
constexpr uint16_t gridRight = 481;
constexpr uint16_t gridTop = 18;
constexpr uint16_t gridBottomLine = 275;
constexpr uint16_t gridLastDottedX = 480;
constexpr uint16_t gridLastDottedY = 274;
constexpr uint16_t gridMiddleLine = 147;

void dottedHorizontal(Program& program, uint16_t y) {
  for (uint16_t x = gridLeft; x <= gridLastDottedX; ++x) {
    screen::putPixel(program.screen, x, y, (x - gridLeft) % 2 == 0 ? screen::colourLightBlue : screen::colourBlack);
  }
}

void dottedVertical(Program& program, uint16_t x) {
  for (uint16_t y = gridTop; y <= gridLastDottedY; ++y) {
    screen::putPixel(program.screen, x, y, (y - gridTop) % 2 == 0 ? screen::colourLightBlue : screen::colourBlack);
  }
}

}  // namespace

void drawTraceGrid(Program& program) {
  for (const uint16_t y : {gridTop, gridMiddleLine, gridBottomLine}) dottedHorizontal(program, y);
  for (const uint16_t x : {gridLeft, gridRight}) dottedVertical(program, x);
}

void traceFrame(Program& program, std::span<int16_t, traceColumns> frame) {
  PatternManager& manager = program.manager;
  // Summed before smoothing, which overwrites the frame in place. A group of 5616 samples stays
  // within about 184 million, well inside 32 bits.
  for (const int16_t sample : frame) manager.dcSum += sample;
  matching::smoothSamples(frame, program.conditioning.smoothing);

  for (uint16_t i = 0; i < traceColumns; ++i) {
    const auto x = static_cast<uint16_t>(traceLeft + i);
    // The old point goes back to what it covered: a grid dot (plane 0 set) or the black background.
    const uint16_t oldRow = manager.traceRows[i];
    // The erase comes before the draw: if the row has not changed, the other order would wipe the
    // new point.
    screen::putPixel(program.screen, x, oldRow,
                     screen::pixelHasPlane0(program.screen, x, oldRow) ? screen::colourLightBlue : screen::colourBlack);
    // A smoothed sample equal to the mean gives 32767 >> 8 = 127, so row 146; one higher gives 128
    // and row 147, the middle grid line.
    const uint16_t newRow = traceRow(frame[i], manager.dcMean);
    manager.traceRows[i] = newRow;
    // On a grid dot the point is light cyan, elsewhere light green, so its erase can tell the two apart.
    screen::putPixel(program.screen, x, newRow,
                     screen::pixelHasPlane0(program.screen, x, newRow) ? screen::colourLightCyan : screen::colourLightGreen);
  }

  if (--manager.dcFramesLeft == 0) {
    manager.dcFramesLeft = framesPerTraceMean;
    manager.dcMean = static_cast<int16_t>(manager.dcSum / traceFrameSamples);
    manager.dcSum = 0;
  }
}

}  // namespace control
