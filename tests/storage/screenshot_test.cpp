/*
 * Saves screenshots of a simulated VGA and compares the file, decoded again, with what the
 * renderer draws from the same VGA. The fixture fills the planes with noise, then a test sets up
 * the display, saves, and calls shown for the expected picture. File sizes are asserted before any
 * decoding, as decodeBmp does not check bounds. The last test turns to saves that cannot finish.
 */
#include "storage/screenshot.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/machine/machine.hpp"
#include "platform/video/renderer.hpp"
#include "platform/video/vga.hpp"
#include "platform/video/vga_registers.hpp"
#include "platform/video/video_bios.hpp"
#include "storage/little_endian.hpp"
#include "storage/scratch_directory.hpp"

namespace storage {
namespace {

using testing_support::makeReadOnly;
using testing_support::readBytes;
using testing_support::ScratchDirectory;
using testing_support::writeBytes;

// A 16-colour picture from a BMP file as the screenshot writes it: bottom-up rows of 320 bytes.
platform::Picture decodeBmp(const std::vector<uint8_t>& file) {
  platform::Picture picture;
  picture.resize(640, 480);
  const std::span<const uint8_t> bytes(file);
  // Offset 10 of a BMP file holds the position of its pixel data.
  const uint32_t pixelsAt = getLe32(bytes.subspan(10));
  for (uint16_t line = 0; line < 480; ++line) {
    const std::span<const uint8_t> row = bytes.subspan(pixelsAt + 320u * (479u - line), 320);
    // Two pixels to a byte, the left one in the high nibble: 0x4F gives colour 4 at an even x and
    // 15 at the next.
    for (uint16_t x = 0; x < 640; ++x) picture.at(x, line) = (x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
  }
  return picture;
}

// A machine in the 640x480 mode with every byte of all four planes filled, far beyond the visible 480 rows,
// so that any row read from the wrong place shows.
class ScreenshotTest : public ::testing::Test {
 protected:
  // Declared before dos, so the directory is removed only after dos is gone.
  ScratchDirectory root;
  platform::DosFiles dos{root.path()};
  platform::Machine machine{platform::ClockMode::virtualTime};
  platform::Vga vga{machine};
  platform::VideoBios videoBios{machine, vga};
  platform::Renderer renderer{platform::TextFont{}};

  void SetUp() override {
    ASSERT_TRUE(videoBios.setMode(0x12));
    // A fixed start value gives the same noise in every run, so a failure can be repeated.
    uint32_t noise = 12345;
    for (unsigned plane = 0; plane < 4; ++plane) {
      for (uint32_t offset = 0; offset < platform::vgaPlaneBytes; ++offset) {
        noise = noise * 1103515245u + 12345u;
        vga.storePlaneByte(plane, static_cast<uint16_t>(offset), static_cast<uint8_t>(noise >> 16));
      }
    }
  }

  void crtc(uint8_t index, uint8_t value) {
    machine.out8(platform::vgaCrtcIndex, index);
    machine.out8(platform::vgaCrtcData, value);
  }
  void attribute(uint8_t index, uint8_t value) {
    static_cast<void>(machine.in8(platform::vgaInputStatus1));  // the flip-flop to the index
    // The address source bit goes along with the index, as a VGA blanks the screen while it is
    // clear.
    machine.out8(platform::vgaAttributePort, index | platform::attributePaletteAddressSource);
    machine.out8(platform::vgaAttributePort, value);
  }

  // The comparison screen's display: split after line 336, the panel below it unpanned from address 0, the
  // diagram area from the scroll position.
  void showComparison(uint32_t scrollPosition) {
    attribute(platform::attributeModeControl,
              platform::modeControlGraphics | platform::modeControlPanningCompatibility);
    // The line compare value is spread over three registers: 0x50 is 80, bit 8 adds 256 to make
    // 336, and bit 9 must be clear or the split would lie at 848. The other bits of the two shared
    // registers are kept.
    crtc(platform::crtcLineCompare, 0x50);
    crtc(platform::crtcOverflow, vga.crtcRegister(platform::crtcOverflow) | platform::overflowLineCompareBit8);
    crtc(platform::crtcMaximumScanLine,
         vga.crtcRegister(platform::crtcMaximumScanLine) & ~platform::maximumScanLineLineCompareBit9);
    // One address step is eight pixels and panning takes the rest: 91843 gives address 11480 and
    // panning 3.
    const uint16_t start = static_cast<uint16_t>(scrollPosition / 8);
    crtc(platform::crtcStartAddressLow, static_cast<uint8_t>(start));
    crtc(platform::crtcStartAddressHigh, static_cast<uint8_t>(start >> 8));
    attribute(platform::attributeHorizontalPanning, static_cast<uint8_t>(scrollPosition % 8));
    // Two frames later the display has taken the start address and the panning.
    machine.clock().advanceTo(machine.now() + 2 * platform::nanosecondsPerSecond / 60 + 1'000'000);
  }

  const platform::Picture& shown() {
    renderer.render(vga, machine.memory());
    return renderer.picture();
  }
  std::vector<uint8_t> screenshotFile() const { return readBytes(root / "orvanne.bmp"); }
};

TEST_F(ScreenshotTest, ManagerScreenIsSavedAsShown) {
  ASSERT_TRUE(saveScreenshot(dos, videoBios, ScreenshotView{ShownScreen::patternManager}));
  const std::vector<uint8_t> file = screenshotFile();
  // A header of 118 bytes and 480 rows of 320.
  ASSERT_EQ(file.size(), 153718u);
  EXPECT_TRUE(std::equal(bmpHeaderTemplate.begin(), bmpHeaderTemplate.end(), file.begin()));
  EXPECT_TRUE(decodeBmp(file) == shown());
  EXPECT_EQ(dos.openHandles(), 0);
}

TEST_F(ScreenshotTest, ComparisonScreenIsSavedAsShownAtEveryScrollPosition) {
  // Row starts (91520 is 143 * 640), positions on both sides of a byte boundary (91527, 91528) and
  // last pixels of a row (92159, 308479).
  for (uint32_t position : {91520u, 91521u, 91527u, 91528u, 91843u, 92159u, 307840u, 307847u, 308100u, 308479u}) {
    showComparison(position);
    ASSERT_TRUE(saveScreenshot(dos, videoBios, ScreenshotView{ShownScreen::comparison, position}));
    const std::vector<uint8_t> file = screenshotFile();
    ASSERT_EQ(file.size(), 153718u);
    const platform::Picture& picture = shown();
    const platform::Picture saved = decodeBmp(file);
    size_t differing = 0;
    // Counted first, so that a mismatch gives one message per position instead of one per pixel.
    for (size_t i = 0; i < saved.pixels.size(); ++i) differing += saved.pixels[i] != picture.pixels[i];
    EXPECT_EQ(differing, 0u) << "scroll position " << position;
  }
}

TEST_F(ScreenshotTest, ASecondSaveReplacesTheFirst) {
  // Longer than a screenshot, so old bytes would remain at the end if the file were not cut.
  writeBytes(root / "orvanne.bmp", std::vector<uint8_t>(200000, 0xEE));
  ASSERT_TRUE(saveScreenshot(dos, videoBios, ScreenshotView{ShownScreen::performanceTest}));
  for (uint16_t x = 0; x < 640; ++x) videoBios.writePixel(x, 0, 4);
  ASSERT_TRUE(saveScreenshot(dos, videoBios, ScreenshotView{ShownScreen::performanceTest}));
  const std::vector<uint8_t> file = screenshotFile();
  ASSERT_EQ(file.size(), 153718u);
  EXPECT_TRUE(decodeBmp(file) == shown());
  EXPECT_EQ(file[118 + 479 * 320], 0x44) << "the top line is the last row of the file";
}

TEST_F(ScreenshotTest, FullDiskOrWriteProtectionFails) {
  // Nothing, part of the header, the header alone, part of the pixels, and all but the last byte.
  for (uint64_t quota : {uint64_t{0}, uint64_t{100}, uint64_t{118}, uint64_t{50000}, uint64_t{153717}}) {
    platform::DosFiles full(root.path(), quota);
    EXPECT_FALSE(saveScreenshot(full, videoBios, ScreenshotView{ShownScreen::patternManager})) << quota;
    EXPECT_EQ(std::filesystem::file_size(root / "orvanne.bmp"), quota);
    EXPECT_EQ(full.openHandles(), 0);
  }
  // Uses the 153717-byte file left by the last round; its unchanged size shows that the refused
  // save did not cut it.
  makeReadOnly(root / "orvanne.bmp");
  EXPECT_FALSE(saveScreenshot(dos, videoBios, ScreenshotView{ShownScreen::patternManager}));
  EXPECT_EQ(std::filesystem::file_size(root / "orvanne.bmp"), 153717u);
}

}  // namespace
}  // namespace storage
