#pragma once
// The beam of the 640x480 display at 60 frames a second: 800 dot clocks a line (640 shown), 525 lines a frame
// (480 shown), the vertical retrace pulse in lines 490 and 491. The text mode runs on the same timing here.
// Frame k begins at machine time k/60 s; every position is computed from absolute counts of the 25.2 MHz dot
// clock, so nothing drifts over a long run.

#include <cstdint>

#include "platform/machine/machine_time.hpp"

namespace platform {

constexpr uint32_t framesPerSecond = 60;
constexpr uint32_t dotsPerLine = 800;
constexpr uint32_t shownDotsPerLine = 640;
constexpr uint32_t linesPerFrame = 525;
constexpr uint32_t shownLinesPerFrame = 480;
constexpr uint32_t retraceFirstLine = 490;
constexpr uint32_t retraceEndLine = 492;  // the first line after the pulse
constexpr uint64_t linesPerSecond = static_cast<uint64_t>(linesPerFrame) * framesPerSecond;  // 31500
constexpr uint64_t dotsPerSecond = linesPerSecond * dotsPerLine;                             // 25.2 MHz

struct BeamPosition {
  uint64_t frame = 0;
  uint32_t line = 0;  // 0..524 within the frame
  uint32_t dot = 0;   // 0..799 within the line
};

BeamPosition beamPositionAt(Nanoseconds t);
bool inVerticalRetrace(Nanoseconds t);
// Horizontal or vertical blanking: the beam draws no picture.
bool displayDisabledAt(Nanoseconds t);

// Machine time at which frame k's retrace pulse begins and ends.
Nanoseconds retraceStartTime(uint64_t frame);
Nanoseconds retraceEndTime(uint64_t frame);
// The first edge of the retrace pulse (either one) strictly after t.
Nanoseconds nextRetraceEdgeAfter(Nanoseconds t);
// How many retrace pulses have begun at or before t.
uint64_t retracesBegunBy(Nanoseconds t);

}  // namespace platform
