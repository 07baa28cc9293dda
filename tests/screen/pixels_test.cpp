// Pixels of the graphics screen at the VGA's registers: the single-pixel write and read with the register
// sequences the program uses, the clear of all video memory, and the plane writes and latch copies the
// diagrams are drawn with.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/video/vga_registers.hpp"
#include "screen/colours.hpp"
#include "screen/text_output.hpp"
#include "screen/vga_planes.hpp"
#include "screen_test_support.hpp"

namespace screen {
namespace {

// Checks drawing and reading pixels in the 640x480 graphics mode, both by the picture that results
// and by the values written to the VGA registers. The fixture enters the graphics screen before
// each test, and the tests then draw through the screen functions and look at the rendered
// picture, the planes or the registers. Several drawing steps share the map mask, the bit mask and
// the write mode, so the tests also check that these are left ready for ordinary writes.
struct Pixels : ::testing::Test {
  void SetUp() override { enterGraphicsScreen(state); }

  uint8_t pixel(uint16_t x, uint16_t y) { return machine.pc.video().readPixel(x, y); }

  // The graphics controller writes (index, value) of the next call, and whether interrupts were off for each.
  std::vector<std::pair<uint8_t, uint8_t>> graphicsWritesOf(const std::function<void()>& call, bool& allMasked) {
    std::vector<std::pair<uint8_t, uint8_t>> writes;
    uint8_t index = 0;
    allMasked = true;
    // A data write says nothing about its target, so the last index written is remembered and
    // paired with it. Writes to other ports count for the interrupt check too.
    machine.pc.machine().ports().setTracer([&](const platform::PortAccess& access) {
      if (!access.isWrite) return;
      allMasked = allMasked && !machine.pc.machine().interruptsEnabled();
      if (access.port == platform::vgaGraphicsIndex) index = access.value;
      if (access.port == platform::vgaGraphicsData) writes.emplace_back(index, access.value);
    });
    call();
    // The tracer refers to locals of this method and must be taken off before they go.
    machine.pc.machine().ports().setTracer({});
    return writes;
  }

  // Declared before state, which is bound to a member of it.
  testing::TestPc machine;
  ScreenState& state = machine.state;
};

TEST_F(Pixels, PutPixelSetsOnePixelWhateverItHeld) {
  // Columns 96 to 103 share one byte of video memory, so the two later writes also show that
  // neighbours in the byte keep their colour.
  for (uint16_t x = 96; x < 104; ++x) putPixel(state, x, 200, colourLightCyan);
  putPixel(state, 99, 200, colourRed);
  putPixel(state, 100, 200, colourBlack);
  const platform::Picture& picture = machine.render();
  const std::vector<uint8_t> expected{11, 11, 11, 4, 0, 11, 11, 11};
  for (uint16_t x = 96; x < 104; ++x) EXPECT_EQ(picture.at(x, 200), expected[x - 96u]) << x;
  EXPECT_EQ(picture.at(99, 199), 0);
  EXPECT_EQ(picture.at(99, 201), 0);
}

TEST_F(Pixels, PutPixelProgramsSetResetAndTheBitMaskWithInterruptsOff) {
  bool masked = false;
  const auto writes = graphicsWritesOf([&] { putPixel(state, 13, 19, 9); }, masked);
  // Pixel 13 is bit 5 from the left of its byte, and 0x80 shifted right by 5 is 0x04. The last two
  // writes turn set/reset off and open the bit mask again for later drawing.
  const std::vector<std::pair<uint8_t, uint8_t>> expected{
      {platform::graphicsMode, 0x00},       {platform::graphicsEnableSetReset, 0x0F},
      {platform::graphicsSetReset, 9},      {platform::graphicsBitMask, 0x04},
      {platform::graphicsEnableSetReset, 0}, {platform::graphicsBitMask, 0xFF}};
  EXPECT_EQ(writes, expected);
  EXPECT_TRUE(masked);
  EXPECT_TRUE(machine.pc.machine().interruptsEnabled());
}

TEST_F(Pixels, PixelHasPlane0TellsTheOddColours) {
  for (uint8_t colour = 0; colour < 16; ++colour) putPixel(state, static_cast<uint16_t>(300 + colour), 100, colour);
  for (uint8_t colour = 0; colour < 16; ++colour) {
    // Bit 0 of a colour is stored in plane 0, so 9 gives true and 10 gives false.
    EXPECT_EQ(pixelHasPlane0(state, static_cast<uint16_t>(300 + colour), 100), (colour & 1) != 0) << int(colour);
  }
  bool masked = false;
  const auto writes = graphicsWritesOf([&] { pixelHasPlane0(state, 5, 5); }, masked);
  const std::vector<std::pair<uint8_t, uint8_t>> expected{
      {platform::graphicsMode, 0x00}, {platform::graphicsReadMapSelect, 0}, {platform::graphicsBitMask, 0xFF}};
  EXPECT_EQ(writes, expected);
  EXPECT_TRUE(masked);
}

TEST_F(Pixels, ClearVideoMemoryBlanksAllFourPlanesBeyondTheScreenToo) {
  for (unsigned p = 0; p < 4; ++p) {
    // The screen takes 640 x 480 / 8 = 38400 bytes of a plane: the offsets are its first and last
    // byte, the first one beyond it, and the end of the plane.
    for (uint32_t offset : {0u, 38399u, 38400u, 65535u}) {
      machine.pc.vga().storePlaneByte(p, static_cast<uint16_t>(offset), 0xA5);
    }
  }
  // With these masks left in force a clear would reach a single bit in one plane, so the clear
  // must set both itself.
  setMapMask(machine.pc.machine(), 0x01);  // whatever plane mask a drawing left
  setBitMask(machine.pc.machine(), 0x10);
  clearVideoMemory(state);
  for (unsigned p = 0; p < 4; ++p) {
    for (uint8_t byte : machine.pc.vga().plane(p)) ASSERT_EQ(byte, 0) << "plane " << p;
  }
  EXPECT_EQ(machine.pc.video().currentMode(), platform::videoModeGraphics640x480) << "no mode change";
}

TEST_F(Pixels, PlaneWritesAddTheirPlanesToOnePixel) {
  putPixel(state, 319, 150, colourLightGreen);  // a bar pixel
  orPixelPlanes(state, 319, 150, 0x04);         // the threshold mark over it
  orPixelPlanes(state, 318, 150, 0x09);         // a separator beside it
  const platform::Picture& picture = machine.render();
  // The planes are added to what is there: 10 with 4 gives 14, yellow, and 0 with 9 gives 9, light
  // blue. All three pixels checked lie in the same byte.
  EXPECT_EQ(picture.at(319, 150), colourYellow);
  EXPECT_EQ(picture.at(318, 150), colourLightBlue);
  EXPECT_EQ(picture.at(317, 150), 0);
  EXPECT_EQ(machine.pc.vga().sequencerRegister(platform::sequencerMapMask), 0x0F);
  EXPECT_EQ(machine.pc.vga().graphicsRegister(platform::graphicsBitMask), 0xFF);
}

TEST_F(Pixels, LatchCopiesMoveAllFourPlanesOfAByte) {
  writeText(state, 2, 3, colourLightCyan, "\xC9");
  platform::Machine& m = machine.pc.machine();
  // In write mode 1 the VGA stores the latches filled by the last read and ignores the processor's
  // byte, so one read and one write carry all four planes. Normal writes must be restored before
  // other drawing.
  selectWriteMode(m, 1);
  for (uint16_t line = 0; line < 10; ++line) {
    latchCopy(machine.pc.vga(), pixelOffset(24, static_cast<uint16_t>(20 + line)),
              pixelOffset(24, static_cast<uint16_t>(600 + line)));
  }
  restoreNormalWrites(m);
  for (uint16_t line = 0; line < 10; ++line) {
    for (uint16_t x = 24; x < 32; ++x) {
      EXPECT_EQ(machine.pc.video().readPixel(x, static_cast<uint16_t>(600 + line)), pixel(x, static_cast<uint16_t>(20 + line)));
    }
  }
  EXPECT_EQ(machine.pc.vga().graphicsRegister(platform::graphicsMode) & platform::writeModeMask, 0);
}

}  // namespace
}  // namespace screen
