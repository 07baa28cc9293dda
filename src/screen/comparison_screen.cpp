#include "screen/comparison_screen.hpp"

#include <array>

#include "screen/colours.hpp"
#include "screen/comparison_screen_panel.hpp"
#include "screen/text_output.hpp"
#include "screen/vga_planes.hpp"

namespace screen {

namespace {

// Without MMX only channel 0 is compared: every other diagram slot says why it stays empty. The cells are
// text cells of video memory, inside copy A of the picture, so the labels scroll away with it.
constexpr std::array<TextCell, 11> mmxRequestCells{{
    {22, 28}, {28, 28}, {33, 28}, {39, 28}, {45, 28}, {17, 68}, {22, 68}, {28, 68}, {33, 68}, {39, 68}, {45, 68},
}};

}  // namespace

void drawComparisonScreen(ScreenState& screen, ComparisonScreenState& state, const PanelContents& contents,
                          bool hasMmx) {
  clearVideoMemory(screen);
  drawDiagramFrame(screen, state.diagrams);
  if (!hasMmx) {
    for (const TextCell& cell : mmxRequestCells) writeText(screen, cell.row, cell.column, colourWhite, "MMX request");
  }
  drawStatusPanel(screen, state, contents);
}

}  // namespace screen
