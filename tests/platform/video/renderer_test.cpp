// The picture as the display shows it: split screen, start address and panning, palette, blanking, the text
// screen with its cursor, the pointer, and the changed flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "platform/machine/machine.hpp"
#include "platform/video/renderer.hpp"
#include "platform/video/video_bios.hpp"
#include "vga_test_support.hpp"

namespace platform {
namespace {

using testing::memoryPixel;
using testing::setAttribute;
using testing::setCrtc;
using testing::setStartAddress;
using testing::showNextFrames;

// Puts known contents into video memory or registers, renders them, and compares single pixels of
// the picture with colour numbers worked out in the test. The fixture joins a virtual-time
// machine, its VGA, the video BIOS and one renderer, which keeps its state between renders, as the
// test of changed pictures needs. Start address and panning reach the display only with a later
// frame, so a test that sets them calls showNextFrames before it renders. A picture is held by
// reference, so its pixels are checked before the next render.
constexpr uint8_t fontHeight = 10;
constexpr std::array<uint8_t, fontHeight> glyphA{0x00, 0x38, 0x6C, 0xC6, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0x00};

// The font has 256 glyphs of 10 bytes each; 'A' is 65, so its glyph starts at byte 650. The other
// glyphs stay blank and show only their background.
std::vector<uint8_t> testFont() {
  std::vector<uint8_t> font(256 * fontHeight, 0);
  std::copy(glyphA.begin(), glyphA.end(), font.begin() + 'A' * fontHeight);
  return font;
}

// Members are constructed in the order they are declared, and each initialiser uses members above
// it, so the order must stay: machine, VGA, BIOS, and the font before the renderer.
struct RendererFixture : ::testing::Test {
  Machine machine{ClockMode::virtualTime};
  Vga vga{machine};
  VideoBios bios{machine, vga};
  std::vector<uint8_t> font = testFont();
  Renderer renderer{TextFont{font, fontHeight}};

  const Picture& render(PointerOverlay pointer = {}) {
    renderer.render(vga, machine.memory(), pointer);
    return renderer.picture();
  }
  // Every byte of every plane different from its neighbours, so that a pixel tells where it came from.
  void fillDistinctPattern() {
    // The counter is wider than 16 bits so that it can pass the last offset and end the loop; the
    // narrowed copy addresses the plane.
    for (uint32_t offset = 0; offset < vgaPlaneBytes; ++offset) {
      const auto o = static_cast<uint16_t>(offset);
      vga.storePlaneByte(0, o, static_cast<uint8_t>(offset));
      vga.storePlaneByte(1, o, static_cast<uint8_t>(offset >> 8));
      vga.storePlaneByte(2, o, static_cast<uint8_t>(offset * 37 + 11));
      vga.storePlaneByte(3, o, static_cast<uint8_t>((offset >> 3) ^ 0x5A));
    }
  }
  // 336 is 0x150: the low byte 0x50 has its own register, bit 8 is set in the overflow register
  // and bit 9 is cleared in the maximum scan line register. Those two are read, changed and
  // written back because their other bits hold other settings.
  void splitAt336() {
    setCrtc(machine, crtcLineCompare, 0x50);
    setCrtc(machine, crtcOverflow, vga.crtcRegister(crtcOverflow) | overflowLineCompareBit8);
    setCrtc(machine, crtcMaximumScanLine, vga.crtcRegister(crtcMaximumScanLine) & ~maximumScanLineLineCompareBit9);
  }
};

TEST_F(RendererFixture, SplitScreenShowsTheWindowAboveAndAddressZeroBelow) {
  ASSERT_TRUE(bios.setMode(videoModeGraphics640x480));
  fillDistinctPattern();
  splitAt336();
  setStartAddress(machine, 10);
  setAttribute(machine, attributeHorizontalPanning, 3);
  for (const bool compatibility : {true, false}) {
    setAttribute(machine, attributeModeControl,
                 compatibility ? modeControlGraphics | modeControlPanningCompatibility : modeControlGraphics);
    // Without passing a retrace and a frame start, the render would still use the start address
    // and panning taken earlier.
    showNextFrames(machine);
    const Picture& picture = render();
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    for (const uint16_t y : {0, 1, 200, 336}) {
      for (const uint16_t x : {0, 1, 4, 5, 317, 636, 639}) {
        EXPECT_EQ(picture.at(x, y), memoryPixel(vga, 10 * 8 + 3 + 640u * y + x)) << "window " << x << "," << y;
      }
    }
    // With the compatibility bit set, the part below the split ignores the panning; without it,
    // that part is shifted by the same 3 pixels.
    const unsigned belowPanning = compatibility ? 0 : 3;
    for (const uint16_t y : {337, 338, 479}) {
      for (const uint16_t x : {0, 1, 4, 5, 639}) {
        EXPECT_EQ(picture.at(x, y), memoryPixel(vga, 640u * (y - 337) + x + belowPanning))
            << "panel " << x << "," << y << (compatibility ? " compatible" : " panned");
      }
    }
  }
}

TEST_F(RendererFixture, ColoursPassThroughPlaneEnableAndPalette) {
  ASSERT_TRUE(bios.setMode(videoModeGraphics640x480));
  ASSERT_TRUE(bios.writePixel(0, 0, 1));
  ASSERT_TRUE(bios.writePixel(1, 0, 9));
  ASSERT_TRUE(bios.writePixel(2, 0, 14));
  showNextFrames(machine);
  EXPECT_EQ(render().at(0, 0), 1);
  EXPECT_EQ(render().at(2, 0), 14);
  setAttribute(machine, 1, 4);  // palette register 1 shows red
  setAttribute(machine, attributeColourPlaneEnable, 0x07);
  // No frame passes between the writes and this render: palette and plane enable act at once,
  // unlike panning.
  EXPECT_EQ(render().at(0, 0), 4);
  EXPECT_EQ(render().at(1, 0), 4) << "9 without plane 3 is 1";
  // 14 without plane 3 is 6, and palette register 6 was left alone.
  EXPECT_EQ(render().at(2, 0), 6);
}

TEST_F(RendererFixture, AnOpenPaletteBlanksTheScreen) {
  ASSERT_TRUE(bios.setMode(videoModeGraphics640x480));
  ASSERT_TRUE(bios.writePixel(100, 100, 15));
  EXPECT_EQ(render().at(100, 100), 15);
  // The read resets the flip-flop, so the next byte to the attribute port is taken as an index.
  machine.in8(vgaInputStatus1);
  machine.out8(vgaAttributePort, attributeHorizontalPanning);  // palette address source clear
  EXPECT_EQ(render().at(100, 100), 0);
  // This is the data byte that completes the pair, setting panning to 0. Only after it is the next
  // write an index again, which can open the palette.
  machine.out8(vgaAttributePort, 0);
  machine.out8(vgaAttributePort, attributePaletteAddressSource);
  EXPECT_EQ(render().at(100, 100), 15);
}

TEST_F(RendererFixture, TextCellsShowTheFontCentredWithTheirColours) {
  // The low four bits of an attribute give the foreground, 14 and 12 here. Bits 4 to 6 give the
  // background, 1 in both, and bit 7 is the blink.
  const std::array<uint8_t, 4> text{'A', 0x1E, 'A', 0x9C};  // yellow on blue; light red on blue, blinking
  ASSERT_TRUE(bios.writeString(writeStringHasAttributes, CursorPosition{2, 3}, 0, text));
  const Picture& picture = render();
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 400);
  for (const auto& [column, foreground] : {std::pair{3, 14}, std::pair{4, 12}}) {
    const uint16_t x0 = static_cast<uint16_t>(8 * column);
    const uint16_t y0 = 2 * 16;
    for (uint16_t line = 0; line < 16; ++line) {
      // The 10 font lines are centred in a cell of 16, leaving 3 blank lines above and 3 below.
      const uint8_t bits = line >= 3 && line < 13 ? glyphA[line - 3] : 0;
      for (uint16_t bit = 0; bit < 8; ++bit) {
        const uint8_t expected = (bits & (0x80 >> bit)) != 0 ? foreground : 1;
        ASSERT_EQ(picture.at(x0 + bit, y0 + line), expected) << "column " << column << " line " << line << " bit " << bit;
      }
    }
  }
}

TEST_F(RendererFixture, TheTextCursorIsABarUnderItsCellUnlessParked) {
  bios.setCursor(CursorPosition{5, 6});
  const Picture& picture = render();
  const uint16_t x = 6 * 8 + 2;
  EXPECT_EQ(picture.at(x, 5 * 16 + 12), 0);
  EXPECT_EQ(picture.at(x, 5 * 16 + 13), 7);
  EXPECT_EQ(picture.at(x, 5 * 16 + 14), 7);
  EXPECT_EQ(picture.at(x, 5 * 16 + 15), 0);

  // Rows run from 0 to 24, so row 25 puts the cursor off the screen.
  bios.setCursor(CursorPosition{25, 0});
  const Picture& parked = render();
  EXPECT_EQ(std::count(parked.pixels.begin(), parked.pixels.end(), 0), 640 * 400) << "a blank screen, no cursor";
}

TEST_F(RendererFixture, ThePointerLiesOverThePictureNotInMemory) {
  ASSERT_TRUE(bios.setMode(videoModeGraphics640x480));
  const Picture& picture = render(PointerOverlay{true, 100, 50});
  EXPECT_EQ(picture.at(100, 50), 0) << "the outline at the tip";
  EXPECT_EQ(picture.at(101, 53), 15) << "the white inside";
  EXPECT_EQ(picture.at(99, 50), 0);
  // All four planes are still zero after a render with the pointer, so it was drawn into the
  // picture alone.
  for (unsigned p = 0; p < 4; ++p) EXPECT_EQ(std::count(vga.plane(p).begin(), vga.plane(p).end(), 0), 65536);
  ASSERT_TRUE(bios.writePixel(101, 53, 4));
  EXPECT_EQ(render(PointerOverlay{true, 100, 50}).at(101, 53), 15);
  EXPECT_EQ(render(PointerOverlay{false, 100, 50}).at(101, 53), 4);
  // This is the same inner pixel as (101, 53), one right and three down from the tip, now on the
  // last line of the picture.
  EXPECT_EQ(render(PointerOverlay{true, 636, 476}).at(637, 479), 15) << "cut off at the edges";
}

TEST_F(RendererFixture, TheTextPointerSwapsTheCellsColours) {
  // Cell (row 2, column 3) lies under the driver's pixel (24..31, 38..57).
  const Picture& picture = render(PointerOverlay{true, 27, 40});
  EXPECT_EQ(picture.at(3 * 8, 2 * 16), 7) << "grey background";
  EXPECT_EQ(picture.at(3 * 8, 2 * 16 + 14), 7);
  EXPECT_EQ(picture.at(2 * 8, 2 * 16), 0);
}

TEST_F(RendererFixture, RenderReportsOnlyChangedPictures) {
  ASSERT_TRUE(bios.setMode(videoModeGraphics640x480));
  EXPECT_TRUE(renderer.render(vga, machine.memory()));
  EXPECT_FALSE(renderer.render(vga, machine.memory()));
  ASSERT_TRUE(bios.writePixel(10, 10, 3));
  EXPECT_TRUE(renderer.render(vga, machine.memory()));
  // Storing the same colour again leaves the picture equal, and an equal picture is not reported.
  ASSERT_TRUE(bios.writePixel(10, 10, 3));
  vga.writeMemory(0, 0);  // a write that changes nothing
  EXPECT_FALSE(renderer.render(vga, machine.memory()));
  EXPECT_TRUE(renderer.render(vga, machine.memory(), PointerOverlay{true, 5, 5}));
  EXPECT_FALSE(renderer.render(vga, machine.memory(), PointerOverlay{true, 5, 5}));
  // The generation counts the renders that reported a change: the first, the new pixel and the
  // pointer.
  EXPECT_EQ(renderer.generation(), 3u);

  ASSERT_TRUE(bios.setMode(videoModeText80x25));
  EXPECT_TRUE(renderer.render(vga, machine.memory()));
  EXPECT_FALSE(renderer.render(vga, machine.memory()));
  // This store goes to machine memory and not through the VGA, so the renderer has to find the
  // change there itself.
  machine.memory().write8(textCellAddress(3, 3), 'A');  // the program's own store into the text cells
  EXPECT_TRUE(renderer.render(vga, machine.memory()));
}

}  // namespace
}  // namespace platform
