#pragma once
// The status panel of the comparison screen: the channel box with the remarks and coincidence counts, the
// start and current time, the threshold, the volumes, the switches, the performance figure and the key
// hints. Positions are text rows 0..13 and columns of the 80-column grid; values are white unless said.

#include <cstdint>
#include <span>

#include "screen/comparison_screen.hpp"

namespace screen {

// `CountPositions`: channels 0..5 at rows 1..6, column 36; channels 6..11 at rows 1..6, column 74.
struct TextCell {
  uint8_t row;
  uint8_t column;
};
TextCell countPosition(uint8_t channel);

// The whole panel from the current state (F5 blanks its memory first). Resets the Now line's refresh state
// and restarts the DC estimate, so both begin afresh with the new panel.
void drawStatusPanel(ScreenState& screen, ComparisonScreenState& state, const PanelContents& contents);
// F5: memory rows 0..142 of all planes blanked, then the panel drawn again; the diagrams stay as they are.
void refreshStatusPanel(ScreenState& screen, ComparisonScreenState& state, const PanelContents& contents);

// A channel's count after a coincidence, 4 wide at its `CountPositions` cell.
void writeChannelCount(ScreenState& screen, uint8_t channel, uint16_t count);

void writeThreshold(ScreenState& screen, uint8_t threshold);
void writeInputVolume(ScreenState& screen, uint8_t volume);
void writeOutputVolume(ScreenState& screen, uint8_t volume);
// "2.0", "2.5" or "3.0" (48, 60, anything else).
void writeLength(ScreenState& screen, uint16_t durationBlocks);
// The six-character cell "LineIn", "  CD  " or " Mic. ", as the source key writes it.
void writeSourceCell(ScreenState& screen, uint8_t signalSource);

enum class PanelSwitch : uint8_t { checkFiles, autoExit, scrolling, vertSync };
// "On " or "Off" at the switch's place.
void writeSwitch(ScreenState& screen, PanelSwitch which, bool on);

// The live performance figure, 4 wide: light red below 100, white from 100 on.
void writePerformance(ScreenState& screen, uint16_t percent);

// How much of the Now line a refresh redraws.
enum class NowRedraw : uint8_t {
  seconds,   // the two seconds digits (column 17)
  minutes,   // minutes, colon and seconds (column 14)
  timeDate,  // the whole time (column 11) and date (column 20)
};
// The Now line from its stamp text (bars at 0, 9 and 21 as in the log's row).
void writeNowLine(ScreenState& screen, std::span<const uint8_t, stampLength> nowStamp, NowRedraw redraw);

}  // namespace screen
