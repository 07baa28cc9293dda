#pragma once
// The pattern manager, the program's main screen: the table of the 255 pattern slots, the live input trace,
// and the controls of source, volumes and length. One record lives for the whole run, so the table position
// survives comparison mode and the other screens (the keyboard cursor's cell lives with the screen state,
// which the mouse handler shares).

#include <array>
#include <cstdint>

namespace control {

inline constexpr uint16_t traceColumns = 468;       // one monitor frame, one column per sample
inline constexpr uint16_t traceRestRow = 27;        // where every column's last point is taken to be
inline constexpr uint16_t framesPerTraceMean = 12;  // frames in a group of the trace's DC mean

struct PatternManager {
  // The pattern number in the first table row, 1..244 (so the last row shows at most 255).
  uint8_t tableTop = 1;
  // The screen row of the trace point last drawn in each column.
  std::array<uint16_t, traceColumns> traceRows = [] {
    std::array<uint16_t, traceColumns> rows{};
    rows.fill(traceRestRow);
    return rows;
  }();
  int32_t dcSum = 0;    // raw samples of the current group of frames
  int16_t dcMean = 0;   // mean raw input of the last complete group
  uint16_t dcFramesLeft = framesPerTraceMean;
};

}  // namespace control
