/*
 * Inverts a zone by XOR-drawing a run of full blocks over it, so an identical second call restores
 * the pixels.
 */
#include "screen/cell_cursor.hpp"

#include <array>

#include "platform/video/video_bios.hpp"
#include "screen/colours.hpp"
#include "screen/graphics_text.hpp"
#include "screen/manager_zones.hpp"
#include "screen/pointer.hpp"
#include "screen/text_output.hpp"

namespace screen {

void toggleCellCursor(const ScreenState& screen) {
  const Zone bar = zoneCells(screen.cursorCell);
  std::array<uint8_t, gridColumns> blocks{};
  blocks.fill(characterFullBlock);
  // The pointer stays hidden while the cells change and is shown again once the bar is drawn.
  hidePointer(screen);
  const platform::CursorPosition start{bar.row, bar.firstColumn};
  screen.devices.video->setCursor(start);
  drawGraphicsText(screen, start, attributeXorWhite, std::span<const uint8_t>(blocks).first(bar.width));
  showPointer(screen);
}

}  // namespace screen
