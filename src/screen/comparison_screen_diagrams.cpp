#include "screen/comparison_screen_diagrams.hpp"

#include <algorithm>

#include "matching/match_level.hpp"
#include "platform/machine/machine.hpp"
#include "platform/video/vga.hpp"
#include "screen/comparison_screen_vga.hpp"
#include "screen/vga_planes.hpp"

namespace screen {

namespace {

constexpr uint16_t firstDiagramMemoryRow = 143;  // copy A's first row; the panel is rows 0..142
constexpr uint16_t separatorLines = bandCount + 1;  // 0, 56, .., 336
constexpr uint16_t tickSpacing = 4;
constexpr uint16_t ticksPerBand = 14;  // lines 56k, 56k+4, .., 56k+52
constexpr uint16_t dividerFirstLine = 2;
constexpr uint16_t dividerLastLine = 334;
constexpr uint16_t panelRows = 143;
// Window columns 632..639 and 312..319: the bytes that hold the two newest columns.
constexpr uint16_t rightNewestByteColumn = 632;
constexpr uint16_t leftNewestByteColumn = 312;
// The jump copies move these memory rows' two bytes into the other copy.
constexpr uint16_t jumpToBFirstRow = 144;
constexpr uint16_t jumpToBRows = 338;  // rows 144..481
// Copy A's window at its first position shows rows 143..479, so all 337 rows 482..818 of copy B are needed:
// with one row fewer, the bottom separator line would keep seven stale pixels of copy A's last lap (the bar
// feet of line 335) at columns 632..638 and carry them across the screen.
constexpr uint16_t jumpToAFirstRow = 482;
constexpr uint16_t jumpToARows = 337;  // rows 482..818

void putColour(const ScreenState& screen, PlanePen& pen, uint32_t pixel, uint8_t colour) {
  clearPixel(screen, pen, pixel);
  if (colour != 0) addPlanes(screen, pen, pixel, colour);
}

bool inCopyA(uint32_t position) { return position < copyAEndPosition; }

// The two bytes (columns 632..639 and 312..319) of `rows` memory rows from `firstRow` on, copied `shift`
// rows away (down when positive), when the window jumps from one copy to the other.
void copyJumpBytes(const ScreenState& screen, uint16_t firstRow, uint16_t rows, int shiftRows) {
  for (uint16_t r = 0; r < rows; ++r) {
    const uint32_t rowStart = static_cast<uint32_t>(firstRow + r) * bytesPerPixelRow;
    for (const uint16_t column : {rightNewestByteColumn, leftNewestByteColumn}) {
      const uint32_t from = rowStart + column / 8;
      const auto to = static_cast<int64_t>(from) + static_cast<int64_t>(shiftRows) * bytesPerPixelRow;
      latchCopy(*screen.devices.vga, static_cast<uint16_t>(from), static_cast<uint16_t>(to));
    }
  }
}

// The upward copies out of copy B's first row (memory row 481) land 339 rows up, in row 142: the panel's
// last pixel row, one of the three blank lines under its text. The right byte of window line 0 lands there at
// the first position of copy B, the left byte (columns 312..319 of the window) at every copy through the
// first half of copy B's range, so that the line's separator dots would creep into the panel's bottom line. Every byte that a
// copy puts into the panel's memory is blanked again at once: the copies never alter the panel.
void keepPanelBlank(const ScreenState& screen, PlanePen& pen, uint16_t destination) {
  if (destination >= panelRows * bytesPerPixelRow) return;
  endPlaneWrites(screen, pen);
  screen.devices.vga->readMemory(destination);
  screen.devices.vga->writeMemory(destination, 0x00);
  beginLatchCopies(screen, pen);
}

// Every eighth step the two newest bytes of each window line are complete: they go into the other copy,
// 337 rows further down from copy A, 339 rows further up from copy B.
void copyCompletedBytes(const ScreenState& screen, PlanePen& pen, const DiagramState& state) {
  const int shiftRows = inCopyA(state.scrollPosition) ? copyARowsBelow : -static_cast<int>(copyBRowsAbove);
  beginLatchCopies(screen, pen);
  for (uint16_t line = 0; line < diagramLines; ++line) {
    for (const uint16_t column : {rightNewestByteColumn, leftNewestByteColumn}) {
      const uint32_t from = windowPixel(state, line, column) / 8;
      const auto to = static_cast<uint16_t>(static_cast<int64_t>(from) + static_cast<int64_t>(shiftRows) * bytesPerPixelRow);
      latchCopy(*screen.devices.vga, static_cast<uint16_t>(from), to);
      keepPanelBlank(screen, pen, to);
    }
  }
}

// Step 1: on by one pixel; at the end of a copy's range on to the start of the other copy, whose two newest
// bytes per row are brought up to date first (the earlier bytes were copied as they were completed).
void advanceWindow(const ScreenState& screen, PlanePen& pen, DiagramState& state) {
  state.scrollPosition += 1;
  if (state.scrollPosition == copyAEndPosition) {
    state.scrollPosition = copyBFirstPosition;
    beginLatchCopies(screen, pen);
    copyJumpBytes(screen, jumpToBFirstRow, jumpToBRows, copyARowsBelow);
  } else if (state.scrollPosition == copyBEndPosition) {
    state.scrollPosition = copyAFirstPosition;
    beginLatchCopies(screen, pen);
    copyJumpBytes(screen, jumpToAFirstRow, jumpToARows, -static_cast<int>(copyBRowsAbove));
  }
}

void drawTicks(const ScreenState& screen, PlanePen& pen, const DiagramState& state, uint16_t column, uint8_t bands) {
  for (uint8_t band = 0; band < bands; ++band) {
    for (uint16_t i = 0; i < ticksPerBand; ++i) {
      const auto line = static_cast<uint16_t>(bandLines * band + tickSpacing * i);
      addPlanes(screen, pen, windowPixel(state, line, column), tickPlanes);
    }
  }
}

}  // namespace

void drawDiagramFrame(const ScreenState& screen, DiagramState& state) {
  setSplitScreen(screen);
  state.scrollPosition = copyAFirstPosition;
  setDisplayStart(screen, state.scrollPosition, state.vertSync != 0);

  platform::Machine& machine = *screen.devices.machine;
  machine.disableInterrupts();
  PlanePen pen;
  beginPlaneWrites(screen, pen);
  for (uint16_t k = 0; k < separatorLines; ++k) {
    const uint32_t rowStart = static_cast<uint32_t>(firstDiagramMemoryRow + bandLines * k) * pixelsPerRow;
    // Colour 9 on the odd columns, 0 on the even ones from 2 on: column 0 is left as it is.
    for (uint16_t x = 1; x < pixelsPerRow; ++x) {
      putColour(screen, pen, rowStart + x, (x % 2) != 0 ? separatorPlanes : 0);
    }
  }
  for (uint16_t y = 0; y < panelRows; ++y) {
    putColour(screen, pen, static_cast<uint32_t>(y) * pixelsPerRow + rightNewestColumn, 0);
  }
  endPlaneWrites(screen, pen);
  machine.enableInterrupts();
}

void stepDiagrams(const ScreenState& screen, DiagramState& state, uint8_t channels, uint8_t threshold,
                  const matching::ChannelStates& levels) {
  platform::Machine& machine = *screen.devices.machine;
  const uint8_t n = std::min<uint8_t>(channels, static_cast<uint8_t>(matching::channelCount));
  const uint8_t t = std::min(threshold, matching::maxMatchLevel);
  PlanePen pen;

  machine.disableInterrupts();
  advanceWindow(screen, pen, state);
  setDisplayStart(screen, state.scrollPosition, state.vertSync != 0);

  beginPlaneWrites(screen, pen);
  for (uint16_t line = dividerFirstLine; line <= dividerLastLine; line += 2) {
    addPlanes(screen, pen, windowPixel(state, line, halfDividerColumn), separatorPlanes);
  }
  for (uint16_t line = 0; line < diagramLines; ++line) {
    clearPixel(screen, pen, windowPixel(state, line, leftNewestColumn));
    clearPixel(screen, pen, windowPixel(state, line, rightNewestColumn));
  }
  if (state.scrollPosition % 2 == 0) {
    for (uint16_t k = 0; k < separatorLines; ++k) {
      const auto line = static_cast<uint16_t>(bandLines * k);
      addPlanes(screen, pen, windowPixel(state, line, leftNewestColumn), separatorPlanes);
      addPlanes(screen, pen, windowPixel(state, line, rightNewestColumn), separatorPlanes);
    }
  }
  state.tickCountdown = static_cast<uint8_t>(state.tickCountdown - 1);
  if (state.tickCountdown == 0) {
    state.tickCountdown = stepsPerTick;
    drawTicks(screen, pen, state, leftNewestColumn, std::min(n, bandCount));
    if (n > bandCount) drawTicks(screen, pen, state, rightNewestColumn, static_cast<uint8_t>(n - bandCount));
  }
  for (uint8_t i = 0; i < n; ++i) {
    const auto line = static_cast<uint16_t>(bandBottomLine(i) - t);
    addPlanes(screen, pen, windowPixel(state, line, newestColumnOf(i)), thresholdPlanes);
  }
  for (uint8_t i = 0; i < n; ++i) {
    const uint8_t v = std::min(levels[i].currentLevel, matching::maxMatchLevel);
    const uint16_t bottom = bandBottomLine(i);
    for (uint16_t line = static_cast<uint16_t>(bottom - v); line <= bottom; ++line) {
      addPlanes(screen, pen, windowPixel(state, line, newestColumnOf(i)), barPlanes);
    }
  }
  if (state.scrollPosition % 8 == 0) copyCompletedBytes(screen, pen, state);
  endPlaneWrites(screen, pen);
  machine.enableInterrupts();
}

}  // namespace screen
