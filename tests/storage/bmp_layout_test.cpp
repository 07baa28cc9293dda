/*
 * Pins the header template of a 640 by 480, 4-bit BMP and the packing of one screen row at two
 * pixels per byte. The two tests share no state.
 */
#include "storage/bmp_layout.hpp"

#include <gtest/gtest.h>

#include "storage/little_endian.hpp"

namespace storage {
namespace {

TEST(BmpLayoutTest, HeaderTemplateFields) {
  const std::span<const uint8_t> h(bmpHeaderTemplate);
  EXPECT_EQ(h[0], 'B');
  EXPECT_EQ(h[1], 'M');
  struct Field {
    size_t offset;
    int width;
    uint32_t value;
  };
  // The sizes depend on each other: 14 + 40 header bytes + 16 * 4 palette bytes give the data
  // offset 118, 640 * 480 / 2 gives 153600 image bytes, and their sum is the file size 153718.
  for (const Field& f : {Field{2, 4, 153718}, Field{6, 2, 0}, Field{8, 2, 0}, Field{10, 4, 118}, Field{14, 4, 40},
                         Field{18, 4, 640}, Field{22, 4, 480}, Field{26, 2, 1}, Field{28, 2, 4}, Field{30, 4, 0},
                         Field{34, 4, 153600}, Field{38, 4, 3780}, Field{42, 4, 3780}, Field{46, 4, 0},
                         Field{50, 4, 0}}) {
    const uint32_t value = f.width == 2 ? getLe16(h.subspan(f.offset)) : getLe32(h.subspan(f.offset));
    EXPECT_EQ(value, f.value) << "offset " << f.offset;
  }
  const uint8_t expected[16][3] = {{0, 0, 0},       {192, 0, 0},     {0, 192, 0},   {192, 192, 0},
                                   {0, 0, 192},     {192, 0, 192},   {0, 192, 192}, {192, 192, 192},
                                   {128, 128, 128}, {255, 0, 0},     {0, 255, 0},   {255, 255, 0},
                                   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
  for (size_t i = 0; i < 16; ++i) {
    // Palette entries take four bytes each from offset 54 on, in the order blue, green, red, zero;
    // entry 1 starts at 58.
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(h[54 + 4 * i + k], expected[i][k]) << "entry " << i;
    EXPECT_EQ(h[57 + 4 * i], 0);
  }
}

TEST(BmpLayoutTest, PacksTheLeftPixelIntoTheHighNibble) {
  std::array<uint8_t, 640> pixels{};
  // Steps of 7 modulo 16 give neighbours different values (0, 7, 14, 5), so swapped nibbles show:
  // the first two bytes must be 0x07 and 0xE5.
  for (size_t x = 0; x < pixels.size(); ++x) pixels[x] = static_cast<uint8_t>((x * 7) % 16);
  const auto row = packScreenRow(pixels);
  for (size_t i = 0; i < row.size(); ++i) {
    EXPECT_EQ(row[i] >> 4, pixels[2 * i]) << i;
    EXPECT_EQ(row[i] & 0x0F, pixels[2 * i + 1]) << i;
  }
}

}  // namespace
}  // namespace storage
