// Processor access to video memory through the graphics controller, programmed at the ports.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/machine/machine.hpp"
#include "platform/video/vga.hpp"
#include "vga_test_support.hpp"

namespace platform {
namespace {

using Planes = std::array<uint8_t, 4>;
using testing::memoryPixel;
using testing::setGraphics;
using testing::setSequencer;

struct VideoMemoryFixture : ::testing::Test {
  Machine machine{ClockMode::virtualTime};
  Vga vga{machine};

  // The registers as the graphics mode leaves them: all four planes mapped, write mode 0, all bits.
  VideoMemoryFixture() { vga.loadRegisters(*vgaModeRegisters(videoModeGraphics640x480)); }

  void store(uint16_t offset, const Planes& bytes) {
    for (unsigned p = 0; p < 4; ++p) vga.storePlaneByte(p, offset, bytes[p]);
  }
  Planes at(uint16_t offset) const {
    return Planes{vga.plane(0)[offset], vga.plane(1)[offset], vga.plane(2)[offset], vga.plane(3)[offset]};
  }
};

struct WriteCase {
  const char* name;
  uint8_t mapMask;
  uint8_t setReset;
  uint8_t enableSetReset;
  // The low three bits are the rotate count, bits 3 and 4 the operation with the latches: 0x08
  // AND, 0x10 OR, 0x18 XOR.
  uint8_t dataRotate;
  uint8_t mode;
  uint8_t bitMask;
  uint8_t value;
  Planes expected;
};
void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

// The latches come from a read at 100h; the write goes to 200h, which held `before`.
constexpr Planes latches{0xF0, 0x0F, 0xCC, 0x33};
// Each plane differs here from its latch value, so a plane that the map mask shuts out shows by
// keeping its old byte: 0x22 and 0x88 for mask 0x05.
constexpr Planes before{0x11, 0x22, 0x44, 0x88};

// Worked for plane 0, latch 0xF0. BitMaskKeepsLatchedBits: ones under mask 0x81 and the latch
// under 0x7E give 0x81 | 0x70 = 0xF1. XorThroughBitMask: 0xFF ^ 0xF0 = 0x0F, taken under mask
// 0x0F, with the latch's upper half gives 0xFF. Write mode 2: bit 0 of 0x0A is clear, so the bits
// of 0x18 are cleared from the latch, giving 0xE0. Write mode 3: the data 0xF0 serves as the mask
// and set/reset supplies the ones, even though its enable register is 0.
const WriteCase writeCases[] = {
    {"ReplaceInAllPlanes", 0x0F, 0x00, 0x00, 0x00, 0, 0xFF, 0xA5, {0xA5, 0xA5, 0xA5, 0xA5}},
    {"MapMaskLeavesOtherPlanes", 0x05, 0x00, 0x00, 0x00, 0, 0xFF, 0xA5, {0xA5, 0x22, 0xA5, 0x88}},
    {"SetResetGivesTheColour", 0x0F, 0x09, 0x0F, 0x00, 0, 0xFF, 0x12, {0xFF, 0x00, 0x00, 0xFF}},
    {"SetResetOnlyWhereEnabled", 0x0F, 0x0F, 0x03, 0x00, 0, 0xFF, 0x5A, {0xFF, 0xFF, 0x5A, 0x5A}},
    {"BitMaskKeepsLatchedBits", 0x0F, 0x0F, 0x0F, 0x00, 0, 0x81, 0x00, {0xF1, 0x8F, 0xCD, 0xB3}},
    {"DataRotateRight", 0x0F, 0x00, 0x00, 0x03, 0, 0xFF, 0x01, {0x20, 0x20, 0x20, 0x20}},
    {"XorWithLatches", 0x0F, 0x00, 0x00, 0x18, 0, 0xFF, 0xFF, {0x0F, 0xF0, 0x33, 0xCC}},
    {"OrWithLatches", 0x0F, 0x00, 0x00, 0x10, 0, 0xFF, 0x81, {0xF1, 0x8F, 0xCD, 0xB3}},
    {"AndWithLatches", 0x0F, 0x00, 0x00, 0x08, 0, 0xFF, 0x3C, {0x30, 0x0C, 0x0C, 0x30}},
    {"XorThroughBitMask", 0x0F, 0x00, 0x00, 0x18, 0, 0x0F, 0xFF, {0xFF, 0x00, 0xC3, 0x3C}},
    {"LatchCopyWritesAllFourLatches", 0x0F, 0x00, 0x00, 0x00, 1, 0x00, 0x00, {0xF0, 0x0F, 0xCC, 0x33}},
    {"LatchCopyOnlyToMappedPlanes", 0x06, 0x00, 0x00, 0x00, 1, 0x00, 0x00, {0x11, 0x0F, 0xCC, 0x88}},
    {"WriteModeTwoColourPerPlane", 0x0F, 0x00, 0x00, 0x00, 2, 0x18, 0x0A, {0xE0, 0x1F, 0xC4, 0x3B}},
    {"WriteModeThreeDataSelectsBits", 0x0F, 0x05, 0x00, 0x00, 3, 0xFF, 0xF0, {0xF0, 0x0F, 0xFC, 0x03}},
};

class WriteModes : public VideoMemoryFixture, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteModes, CombineDataLatchesAndMasksAsTheVgaDoes) {
  const WriteCase& c = GetParam();
  store(0x100, latches);
  store(0x200, before);
  setSequencer(machine, sequencerMapMask, c.mapMask);
  setGraphics(machine, graphicsSetReset, c.setReset);
  setGraphics(machine, graphicsEnableSetReset, c.enableSetReset);
  setGraphics(machine, graphicsDataRotate, c.dataRotate);
  setGraphics(machine, graphicsMode, c.mode);
  setGraphics(machine, graphicsBitMask, c.bitMask);
  // The read has to come before the write, for it loads the four latches that the write combines;
  // its return value is not needed.
  vga.readMemory(0x100);
  for (unsigned p = 0; p < 4; ++p) EXPECT_EQ(vga.latch(p), latches[p]) << "plane " << p;
  vga.writeMemory(0x200, c.value);
  EXPECT_EQ(at(0x200), c.expected);
  EXPECT_EQ(at(0x100), latches) << "the byte read stays as it was";
}

INSTANTIATE_TEST_SUITE_P(VideoMemory, WriteModes, ::testing::ValuesIn(writeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoMemoryFixture, ReadModeZeroGivesThePlaneOfTheReadMap) {
  store(0x4321, latches);
  for (uint8_t map = 0; map < 4; ++map) {
    setGraphics(machine, graphicsReadMapSelect, map);
    EXPECT_EQ(vga.readMemory(0x4321), latches[map]) << "map " << int(map);
  }
}

TEST_F(VideoMemoryFixture, ReadModeOneComparesColours) {
  // Pixel colours of this byte, left to right: 5 5 9 9 6 6 10 10.
  store(0x10, latches);
  setGraphics(machine, graphicsMode, readModeColourCompare);
  const struct {
    uint8_t compare;
    // A set bit takes its plane into the comparison: 0x01 compares plane 0 alone and matches the
    // first four pixels, 0x00 compares none and matches all eight.
    uint8_t dontCare;
    uint8_t expected;
  } cases[] = {{5, 0x0F, 0xC0}, {9, 0x0F, 0x30}, {10, 0x0F, 0x03}, {1, 0x01, 0xF0}, {7, 0x00, 0xFF}, {0, 0x0F, 0x00}};
  for (const auto& c : cases) {
    setGraphics(machine, graphicsColourCompare, c.compare);
    setGraphics(machine, graphicsColourDontCare, c.dontCare);
    EXPECT_EQ(vga.readMemory(0x10), c.expected) << "compare " << int(c.compare) << " don't care " << int(c.dontCare);
  }
}

// The program's pixel routine, register by register: write mode 0, set/reset on all planes with the colour,
// the bit mask on the pixel, a read that loads the latches and a write back; then set/reset off, all bits on.
void putPixel(Machine& machine, Vga& vga, uint16_t x, uint16_t y, uint8_t colour) {
  // The register settings, the latch load and the write belong together; a handler that touched
  // video memory in between would change the latches or registers in use.
  machine.disableInterrupts();
  setGraphics(machine, graphicsMode, 0);
  setGraphics(machine, graphicsEnableSetReset, 0x0F);
  setGraphics(machine, graphicsSetReset, colour);
  // Bit 7 is the leftmost pixel of a byte: x = 319 gives 319 % 8 = 7 and the mask 0x01.
  setGraphics(machine, graphicsBitMask, static_cast<uint8_t>(0x80 >> (x % 8)));
  const auto offset = static_cast<uint16_t>(80 * y + x / 8);
  const uint8_t loaded = vga.readMemory(offset);
  // The value written back does not matter, as set/reset drives all four planes; the read is
  // needed for the latches, which supply the seven pixels outside the bit mask. The routine relies
  // on a map mask of 0x0F, which it does not set itself.
  vga.writeMemory(offset, loaded);
  setGraphics(machine, graphicsEnableSetReset, 0);
  setGraphics(machine, graphicsBitMask, 0xFF);
  machine.enableInterrupts();
}

bool pixelHasPlane0(Machine& machine, Vga& vga, uint16_t x, uint16_t y) {
  machine.disableInterrupts();
  setGraphics(machine, graphicsMode, 0);
  setGraphics(machine, graphicsReadMapSelect, 0);
  const uint8_t byte = vga.readMemory(static_cast<uint16_t>(80 * y + x / 8));
  setGraphics(machine, graphicsBitMask, 0xFF);
  machine.enableInterrupts();
  return (byte & (0x80 >> (x % 8))) != 0;
}

TEST_F(VideoMemoryFixture, PutPixelSetsExactlyThatPixel) {
  // A fixed seed gives the same bytes on each run, and random contents put both zeros and ones
  // around the pixel, so that a damaged neighbour shows.
  std::mt19937 random(7);
  // The counter is 32 bits wide because a uint16_t would wrap to 0 after 65535 and the loop would
  // not end.
  for (uint32_t offset = 0; offset < vgaPlaneBytes; ++offset) {
    store(static_cast<uint16_t>(offset), Planes{static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                                                static_cast<uint8_t>(random()), static_cast<uint8_t>(random())});
  }
  const struct {
    uint16_t x, y;
    uint8_t colour;
  } pixels[] = {{0, 0, 15}, {7, 0, 0}, {319, 143, 10}, {320, 200, 5}, {639, 479, 9}, {632, 818, 4}};
  for (const auto& pixel : pixels) {
    std::vector<Planes> was(vgaPlaneBytes);
    for (uint32_t offset = 0; offset < vgaPlaneBytes; ++offset) was[offset] = at(static_cast<uint16_t>(offset));
    putPixel(machine, vga, pixel.x, pixel.y, pixel.colour);
    const uint32_t index = 640u * pixel.y + pixel.x;
    EXPECT_EQ(memoryPixel(vga, index), pixel.colour);
    EXPECT_EQ(pixelHasPlane0(machine, vga, pixel.x, pixel.y), (pixel.colour & 1) != 0);
    size_t changedBytes = 0;
    for (uint32_t offset = 0; offset < vgaPlaneBytes; ++offset) {
      const Planes now = at(static_cast<uint16_t>(offset));
      if (now == was[offset]) continue;
      ++changedBytes;
      // The same byte as 80 * y + x / 8, since 640 pixels are 80 bytes: (639, 479) gives 38399
      // either way.
      ASSERT_EQ(offset, index / 8);
      for (unsigned p = 0; p < 4; ++p) {
        EXPECT_EQ((now[p] ^ was[offset][p]) & ~(0x80 >> (pixel.x % 8)), 0) << "plane " << p;
      }
    }
    // No byte changes when the random pixel already has the colour, so zero is accepted as well as
    // one.
    EXPECT_LE(changedBytes, 1u);
    EXPECT_EQ(vga.graphicsRegister(graphicsEnableSetReset), 0);
    EXPECT_EQ(vga.graphicsRegister(graphicsBitMask), 0xFF);
  }
}

TEST_F(VideoMemoryFixture, ClearingThroughTheLatchesBlanksAllPlanes) {
  for (uint32_t offset = 0; offset < vgaPlaneBytes; offset += 97) store(static_cast<uint16_t>(offset), latches);
  setSequencer(machine, sequencerMapMask, 0x0F);
  // With all bits of the mask set, the written 0 replaces whole bytes and the latched contents do
  // not come through, though each read loads them.
  setGraphics(machine, graphicsBitMask, 0xFF);
  for (uint32_t offset = 0; offset < vgaPlaneBytes; ++offset) {
    vga.readMemory(static_cast<uint16_t>(offset));
    vga.writeMemory(static_cast<uint16_t>(offset), 0);
  }
  for (unsigned p = 0; p < 4; ++p) {
    for (const uint8_t byte : vga.plane(p)) ASSERT_EQ(byte, 0) << "plane " << p;
  }
}

}  // namespace
}  // namespace platform
