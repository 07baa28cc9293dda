#pragma once
// The twelve scrolling level diagrams of the comparison screen. The diagram area (screen lines 0..336) is a
// window into video memory that moves on by one pixel a block: the display start and the pixel panning do
// the scrolling, and each step only draws the two newest columns (x = 319 of the left half and x = 639 of the
// right half) and a few marks. Two copies of the picture lie in memory (rows 143..480 and 481..818); the
// bytes each step completes are copied into the other copy, so that the window can jump from the end of one
// copy to the start of the other without the picture moving.

#include <cstdint>

#include "matching/channels.hpp"
#include "screen/screen_state.hpp"

namespace screen {

inline constexpr uint16_t diagramLines = 337;  // screen lines 0..336
inline constexpr uint16_t bandLines = 56;      // separator line 56k, bar lines 56k+1 .. 56k+55
inline constexpr uint8_t bandCount = 6;
inline constexpr uint16_t leftNewestColumn = 319;
inline constexpr uint16_t rightNewestColumn = 639;
inline constexpr uint16_t halfDividerColumn = 320;

// `ScrollPosition` ranges: copy A's window starts in memory row 143 or 144, copy B's in row 481 or 482.
inline constexpr uint32_t copyAFirstPosition = 91520;   // row 143, column 0
inline constexpr uint32_t copyAEndPosition = 92160;     // row 144, column 0: on to copy B
inline constexpr uint32_t copyBFirstPosition = 307840;  // row 481, column 0
inline constexpr uint32_t copyBEndPosition = 308480;    // row 482, column 0: back to copy A
inline constexpr uint16_t copyARowsBelow = 337;          // copy B lies this many rows below copy A's window
inline constexpr uint16_t copyBRowsAbove = 339;          // copy A's rows lie this many above copy B's window

inline constexpr uint8_t stepsPerTick = 24;  // one block a step, 24 blocks a second: a tick a second

// Element colours as the planes they set (bit 0 = plane 0).
inline constexpr uint8_t barPlanes = 0x0A;        // colour 10, light green
inline constexpr uint8_t thresholdPlanes = 0x04;  // colour 4, red; over a bar 14, yellow
inline constexpr uint8_t separatorPlanes = 0x09;  // colour 9, light blue; under a bar 11, light cyan
inline constexpr uint8_t tickPlanes = 0x01;       // colour 1, blue

struct DiagramState {
  // The linear memory pixel shown at the top left of the diagram area.
  uint32_t scrollPosition = copyAFirstPosition;
  // Counts down from 24 a step; at 0 the ticks are drawn. It starts at 24 with the program and runs on from
  // one comparison run to the next.
  uint8_t tickCountdown = stepsPerTick;
  // Wait for the vertical retrace before each panning change (shown as Vert.sinc).
  uint8_t vertSync = 0;
};

// The memory pixel that screen line `line`, column `column` of the diagram area shows.
inline uint32_t windowPixel(const DiagramState& state, uint16_t line, uint16_t column) {
  return state.scrollPosition + static_cast<uint32_t>(line) * 640u + column;
}

// Screen line of the bottom of channel `channel`'s band, and the newest column of its half.
inline uint16_t bandBottomLine(uint8_t channel) {
  return static_cast<uint16_t>(bandLines * (channel % bandCount) + bandLines - 1);
}
inline uint16_t newestColumnOf(uint8_t channel) {
  return channel < bandCount ? leftNewestColumn : rightNewestColumn;
}

// The start of the picture (the screen's steps 2 to 5 after clearing video memory): the split screen, the
// window at the start of copy A, the seven dotted separators across copy A and the blank right edge of the
// panel's memory.
void drawDiagramFrame(const ScreenState& screen, DiagramState& state);

// One step: the window moves on by one pixel, the divider, the cleared newest columns, the dotted separators
// on even positions, the ticks once a second in the active bands, each active channel's threshold mark and
// bar, and the completed bytes copied into the other copy. `channels` patterns are compared (1..12).
void stepDiagrams(const ScreenState& screen, DiagramState& state, uint8_t channels, uint8_t threshold,
                  const matching::ChannelStates& levels);

}  // namespace screen
