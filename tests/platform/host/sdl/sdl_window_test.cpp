// The window through SDL's offscreen driver: the renderer's pictures as they are presented, read back from
// the window; presenting only what changed; the text screen in the program's font.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "data/program_font.hpp"
#include "platform/host/sdl/sdl_host.hpp"
#include "platform/host/sdl/sdl_test_environment.hpp"
#include "platform/host/sdl/sdl_window.hpp"
#include "platform/machine/machine.hpp"
#include "platform/video/renderer.hpp"
#include "platform/video/video_bios.hpp"
#include "platform/video/vga_test_support.hpp"

namespace platform {
namespace {

uint32_t hostColour(uint8_t index) {
  const Rgb c = standardVgaPalette[index & 15];
  return 0xFF000000u | (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
}

struct WindowFixture : ::testing::Test {
  Machine machine{ClockMode::virtualTime};
  Vga vga{machine};
  VideoBios bios{machine, vga};
  Renderer renderer{TextFont{screen::ProgramFont, 10}};
  std::unique_ptr<SdlHost> host;
  int renders = 0;

  void SetUp() override {
    testing::useOffscreenVideo();
    std::string notice;
    host = SdlHost::open(2, notice);
    ASSERT_TRUE(host) << notice;
    host->setPictureFeed({[this] {
                            ++renders;
                            return renderer.render(vga, machine.memory());
                          },
                          [this] { return hostPicture(renderer.picture()); }});
  }

  // Every host pixel of the window against the picture: each picture pixel a scale x scale block in its
  // palette colour, centred, black around it.
  void expectWindowShowsPicture(int expectedWidth, int expectedHeight) {
    int width = 0;
    int height = 0;
    const std::vector<uint32_t> shown = host->window().readPixels(width, height);
    ASSERT_EQ(width, 1280);
    ASSERT_EQ(height, 960);
    const Picture& picture = renderer.picture();
    ASSERT_EQ(picture.width, expectedWidth);
    ASSERT_EQ(picture.height, expectedHeight);
    const int top = (960 - 2 * picture.height) / 2;
    size_t wrong = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int py = (y - top) / 2;
        const bool inside = y >= top && py < picture.height;
        const uint32_t expected = inside ? hostColour(picture.at(static_cast<uint16_t>(x / 2), static_cast<uint16_t>(py)))
                                         : 0xFF000000u;
        if (shown[static_cast<size_t>(y) * width + x] != expected && wrong++ < 5) {
          ADD_FAILURE() << "host pixel " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
};

TEST_F(WindowFixture, TheWindowIsTitledAndSizedForThePictureAtItsScale) {
  SDL_Window* window = SDL_GetWindowFromID(host->window().windowId());
  ASSERT_NE(window, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "Orvanne v6.1");
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window, &width, &height);
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 960);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

TEST_F(WindowFixture, GraphicsWithSplitScreenAndPanningArePresentedPixelForPixel) {
  ASSERT_TRUE(bios.setMode(videoModeGraphics640x480));
  for (uint32_t offset = 0; offset < vgaPlaneBytes; ++offset) {
    const auto o = static_cast<uint16_t>(offset);
    vga.storePlaneByte(0, o, static_cast<uint8_t>(offset));
    vga.storePlaneByte(1, o, static_cast<uint8_t>(offset >> 8));
    vga.storePlaneByte(2, o, static_cast<uint8_t>(offset * 37 + 11));
    vga.storePlaneByte(3, o, static_cast<uint8_t>((offset >> 3) ^ 0x5A));
  }
  // The comparison screen's layout: the diagrams panned above line 336, the fixed part below from address 0.
  testing::setCrtc(machine, crtcLineCompare, 0x50);
  testing::setCrtc(machine, crtcOverflow, vga.crtcRegister(crtcOverflow) | overflowLineCompareBit8);
  testing::setCrtc(machine, crtcMaximumScanLine,
                   vga.crtcRegister(crtcMaximumScanLine) & ~maximumScanLineLineCompareBit9);
  testing::setStartAddress(machine, 10);
  testing::setAttribute(machine, attributeModeControl, modeControlGraphics | modeControlPanningCompatibility);
  testing::setAttribute(machine, attributeHorizontalPanning, 3);
  testing::showNextFrames(machine);

  host->presentNow();
  EXPECT_EQ(host->framesPresented(), 1u);
  const Picture& picture = renderer.picture();
  // The picture is the split one: panned memory from the start above, address 0 below.
  EXPECT_EQ(picture.at(0, 0), testing::memoryPixel(vga, 10 * 8 + 3));
  EXPECT_EQ(picture.at(5, 336), testing::memoryPixel(vga, 10 * 8 + 3 + 640 * 336 + 5));
  EXPECT_EQ(picture.at(5, 337), testing::memoryPixel(vga, 5));
  expectWindowShowsPicture(640, 480);
}

TEST_F(WindowFixture, TheTextScreenIsShownInTheProgramsFont) {
  ASSERT_TRUE(bios.setMode(videoModeText80x25));
  const std::string text = "Orvanne";
  ASSERT_TRUE(bios.writeString(0, {0, 0}, 0x0F, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
  host->presentNow();
  expectWindowShowsPicture(640, 400);
  // Cell 0 shows the glyph of 'O' from the program's font, white on black, somewhere in its 16 lines.
  const Picture& picture = renderer.picture();
  const uint8_t* glyph = &screen::ProgramFont[10 * 'O'];
  bool found = false;
  for (int top = 0; top + 10 <= 16 && !found; ++top) {
    bool same = true;
    for (int row = 0; row < 10 && same; ++row) {
      for (int column = 0; column < 8; ++column) {
        const bool lit = (glyph[row] & (0x80 >> column)) != 0;
        const uint8_t colour = picture.at(static_cast<uint16_t>(column), static_cast<uint16_t>(top + row));
        if (colour != (lit ? 15 : 0)) same = false;
      }
    }
    found = same;
  }
  EXPECT_TRUE(found);
}

TEST_F(WindowFixture, OnlyAChangedPictureIsPresented) {
  ASSERT_TRUE(bios.setMode(videoModeGraphics640x480));
  host->presentNow();
  ASSERT_EQ(host->framesPresented(), 1u);
  host->presentNow();  // nothing changed
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  host->pollInput(machine);
  EXPECT_EQ(host->framesPresented(), 1u);
  // A poll point after the frame interval shows a change.
  ASSERT_TRUE(bios.writePixel(100, 100, 14));
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  host->pollInput(machine);
  EXPECT_EQ(host->framesPresented(), 2u);
  EXPECT_EQ(renderer.picture().at(100, 100), 14);
  expectWindowShowsPicture(640, 480);
}

TEST_F(WindowFixture, AWaitShowsTheChangeWhenItsFrameIsDue) {
  ASSERT_TRUE(bios.setMode(videoModeGraphics640x480));
  host->presentNow();
  ASSERT_TRUE(bios.writePixel(1, 1, 9));
  // The machine waits 100 ms on the real clock's terms; the change goes out within it.
  host->waitForInput(machine, machine.clock().hostElapsed() + 100'000'000);
  EXPECT_EQ(host->framesPresented(), 2u);
}

TEST(SdlHostOpening, NoDisplayMeansNoWindowAndANotice) {
  ::setenv("SDL_VIDEODRIVER", "no-such-display", 1);
  std::string notice;
  EXPECT_FALSE(SdlHost::open(std::nullopt, notice));
  EXPECT_NE(notice.find("running without a window"), std::string::npos) << notice;
}

}  // namespace
}  // namespace platform
