#pragma once
// The live input trace of the pattern manager: an oscilloscope of the monitor frames in the rectangle above
// the table, over a dotted grid. Each frame is drawn point by point over the last one; per column only the
// previous point is erased, and grid dots come back because the erase looks at their plane-0 bit.

#include <cstdint>
#include <span>

#include "control/program.hpp"

namespace control {

inline constexpr uint16_t traceLeft = 13;      // x of column 0
inline constexpr uint16_t traceTopRow = 19;    // pixel row of the highest value
inline constexpr int32_t traceFrameSamples = traceColumns * framesPerTraceMean;  // 5616

// Dotted lines starting with a light blue pixel: horizontal at y 18, 147 and 275 from x 12 to 480, vertical
// at x 12 and 481 from y 18 to 274.
void drawTraceGrid(Program& program);

// The pixel row of a smoothed sample: the sample less the mean input plus 32767, modulo 65536, in 256 steps
// from row 19 (the largest values lowest on the screen).
constexpr uint16_t traceRow(int16_t smoothed, int16_t mean) {
  const auto v = static_cast<uint16_t>(static_cast<int32_t>(smoothed) - mean + 32767);
  return static_cast<uint16_t>(traceTopRow + (v >> 8));
}

// One frame of the monitor: its raw samples join the running sum of the mean, the frame is smoothed in place
// with the filter state that comparison mode shares, drawn, and after every 12th frame the mean is renewed.
void traceFrame(Program& program, std::span<int16_t, traceColumns> frame);

}  // namespace control
