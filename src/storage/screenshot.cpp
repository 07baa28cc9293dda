#include "storage/screenshot.hpp"

#include <array>
#include <optional>

#include "storage/dos_io.hpp"
#include "storage/file_names.hpp"

namespace storage {

namespace {

bool writeRows(platform::DosFiles& dos, uint16_t handle, const platform::VideoBios& videoBios,
               const ScreenshotView& view) {
  if (view.screen != ShownScreen::comparison) {
    for (int y = screenHeight - 1; y >= 0; --y) {
      if (!writeScreenRow(dos, handle, videoBios, 0, static_cast<uint16_t>(y))) return false;
    }
    return true;
  }
  // The panel is shown unscrolled below the split: screen line 337 + r is memory row r.
  for (int y = panelMemoryRows - 1; y >= 0; --y) {
    if (!writeScreenRow(dos, handle, videoBios, 0, static_cast<uint16_t>(y))) return false;
  }
  // Diagram line l shows the 640 memory pixels from scrollPosition + 640 l on, which start at column x0 of
  // row R + l and run on into the next row.
  const uint32_t firstRow = view.scrollPosition / screenWidth;
  const uint16_t firstColumn = static_cast<uint16_t>(view.scrollPosition % screenWidth);
  for (int line = diagramScreenLines - 1; line >= 0; --line) {
    if (!writeScreenRow(dos, handle, videoBios, firstColumn, static_cast<uint16_t>(firstRow + line))) return false;
  }
  return true;
}

}  // namespace

bool writeScreenRow(platform::DosFiles& dos, uint16_t handle, const platform::VideoBios& videoBios, uint16_t x,
                    uint16_t y) {
  std::array<uint8_t, screenWidth> pixels{};
  for (uint8_t& pixel : pixels) {
    if (x >= screenWidth) {
      x = 0;
      y = static_cast<uint16_t>(y + 1);
    }
    pixel = videoBios.readPixel(x, y);
    x = static_cast<uint16_t>(x + 1);
  }
  return writeAll(dos, handle, packScreenRow(pixels));
}

bool saveScreenshot(platform::DosFiles& dos, const platform::VideoBios& videoBios, const ScreenshotView& view) {
  const std::optional<uint16_t> handle = createForWriting(dos, screenshotFileName);
  if (!handle) return false;
  if (!writeAll(dos, *handle, bmpHeaderTemplate) || !writeRows(dos, *handle, videoBios, view)) {
    abandonHandle(dos, *handle);
    return false;
  }
  return closeHandle(dos, *handle);
}

}  // namespace storage
