/*
 * Tests the PC's memory: the byte order of words and double words, and place(), which hands out
 * blocks that must not overlap or cross their boundary.
 */
#include "platform/machine/conventional_memory.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ConventionalMemory, WordsAreLittleEndian) {
  ConventionalMemory memory;
  memory.write16(0x400, 0x1234);
  EXPECT_EQ(memory.read8(0x400), 0x34);
  EXPECT_EQ(memory.read8(0x401), 0x12);
  memory.write32(0x46C, 0x0A0B0C0D);
  EXPECT_EQ(memory.read16(0x46C), 0x0C0D);
  EXPECT_EQ(memory.read32(0x46C), 0x0A0B0C0Du);
}

TEST(ConventionalMemory, PlacedBuffersNeverCrossTheirDmaBoundary) {
  ConventionalMemory memory;
  std::vector<std::pair<uint32_t, uint32_t>> placed;
  // Sizes like the program's buffers, in an order that forces moves past boundaries.
  const std::pair<uint32_t, uint32_t> requests[] = {{37376, 131072}, {36864, 65536}, {936, 131072},
                                                    {1024, 131072},  {50000, 65536}, {40000, 131072}};
  for (const auto& [size, boundary] : requests) {
    const auto address = memory.place(size, boundary);
    ASSERT_TRUE(address.has_value());
    const uint32_t start = address->physical();
    EXPECT_EQ(start % 16, 0u);
    // The last byte is start + size - 1, so a block may end exactly at a boundary: 65536 bytes
    // from 0x10000 end at 0x1FFFF, still in window 1.
    EXPECT_EQ(start / boundary, (start + size - 1) / boundary) << "size " << size;
    for (const auto& [otherStart, otherEnd] : placed) EXPECT_TRUE(start >= otherEnd || start + size <= otherStart);
    placed.emplace_back(start, start + size);
  }
}

TEST(ConventionalMemory, PlacingFailsWhenMemoryIsUsedUp) {
  ConventionalMemory memory;
  EXPECT_TRUE(memory.place(0x80000).has_value());
  // 512 KB and 128 KB would need the full 640 KB, and the second is refused; the 64 KB request
  // after it must still fit.
  EXPECT_FALSE(memory.place(0x20000).has_value());
  EXPECT_TRUE(memory.place(0x10000).has_value());
}

}  // namespace
}  // namespace platform
