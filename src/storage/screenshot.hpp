#pragma once
// F6: the screen as it is shown, saved as orvanne.bmp in the current directory. The pixels are read back one
// by one through the video BIOS, so the file holds exactly the colour indexes on the screen; in comparison mode
// the rows are read from where the scrolled diagram lines lie in video memory.

#include <cstdint>
#include <string_view>

#include "platform/dos/dos_files.hpp"
#include "platform/video/video_bios.hpp"
#include "storage/bmp_layout.hpp"

namespace storage {

enum class ShownScreen : uint8_t { patternManager, performanceTest, comparison };

// The screen being saved; `scrollPosition` (comparison mode only) is the linear memory pixel shown at the top
// left of the diagram area.
struct ScreenshotView {
  ShownScreen screen = ShownScreen::patternManager;
  uint32_t scrollPosition = 0;
};

// The notice that stands on the screen while it is read, and so is part of the picture. The screen's own F6
// handling writes it in white before `saveScreenshot` and blanks it (22 blanks, attribute 7) afterwards, with
// the program's font; comparison mode shows none.
constexpr std::string_view screenshotNotice = "Screenshot is SAVING..";
struct NoticeCell {
  uint8_t row;
  uint8_t column;
};
constexpr NoticeCell managerNoticeCell{45, 50};
constexpr NoticeCell performanceNoticeCell{47, 30};

// Comparison mode: the status panel is memory rows 0..142 at the bottom of the screen, the diagram area the
// 337 lines above it.
constexpr uint16_t panelMemoryRows = 143;
constexpr uint16_t diagramScreenLines = 337;

// Creates orvanne.bmp, writes the header and the 480 rows bottom line first, closes it. False when a DOS step
// fails or a write falls short; the file then stays as far as it got.
bool saveScreenshot(platform::DosFiles& dos, const platform::VideoBios& videoBios, const ScreenshotView& view);

// 640 pixels from (x, y) of video memory on, left to right, going on at x = 0 of row y + 1 when x reaches 640,
// packed two to a byte and written with one write.
bool writeScreenRow(platform::DosFiles& dos, uint16_t handle, const platform::VideoBios& videoBios, uint16_t x,
                    uint16_t y);

}  // namespace storage
