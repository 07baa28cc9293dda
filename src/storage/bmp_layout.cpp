/*
 * Builds the constant front part of a 4-bit bitmap, field by field at its byte offset, and packs
 * screen rows into the pixel bytes that follow it.
 */
#include "storage/bmp_layout.hpp"

#include "storage/little_endian.hpp"

namespace storage {

namespace {

// 96 dots per inch.
constexpr uint32_t pixelsPerMetre = 3780;

// The array starts as zeros, which leaves the reserved bytes 6..9 at 0.
constexpr std::array<uint8_t, bmpHeaderSize> makeBmpHeader() {
  std::array<uint8_t, bmpHeaderSize> header{};
  std::span<uint8_t> bytes(header);
  bytes[0] = 'B';
  bytes[1] = 'M';
  putLe32(bytes.subspan(2), bmpFileLength);
  putLe32(bytes.subspan(10), bmpHeaderSize);
  putLe32(bytes.subspan(14), 40);  // the info header
  putLe32(bytes.subspan(18), screenWidth);
  putLe32(bytes.subspan(22), screenHeight);  // positive: bottom-up rows
  putLe16(bytes.subspan(26), 1);
  putLe16(bytes.subspan(28), 4);
  putLe32(bytes.subspan(30), 0);  // no compression
  putLe32(bytes.subspan(34), bmpPixelBytes);
  putLe32(bytes.subspan(38), pixelsPerMetre);
  putLe32(bytes.subspan(42), pixelsPerMetre);
  putLe32(bytes.subspan(46), 0);  // all 16 colours used
  putLe32(bytes.subspan(50), 0);  // all important
  // Each entry takes four bytes, the last of them 0; entry 15 ends at byte 117, just before the
  // pixels.
  for (size_t i = 0; i < screenshotPalette.size(); ++i) {
    bytes[54 + 4 * i] = screenshotPalette[i].blue;
    bytes[55 + 4 * i] = screenshotPalette[i].green;
    bytes[56 + 4 * i] = screenshotPalette[i].red;
    bytes[57 + 4 * i] = 0;
  }
  return header;
}

}  // namespace

const std::array<uint8_t, bmpHeaderSize> bmpHeaderTemplate = makeBmpHeader();

// Only the low four bits of an index count: pixels 3 and 12 give 0x3C.
std::array<uint8_t, bmpRowBytes> packScreenRow(std::span<const uint8_t, screenWidth> pixels) {
  std::array<uint8_t, bmpRowBytes> row{};
  for (size_t i = 0; i < bmpRowBytes; ++i)
    row[i] = static_cast<uint8_t>(((pixels[2 * i] & 0x0F) << 4) | (pixels[2 * i + 1] & 0x0F));
  return row;
}

}  // namespace storage
