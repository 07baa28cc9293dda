#pragma once
// The screenshot file: an uncompressed 640x480 Windows bitmap of 4 bits a pixel with the fixed 16-colour
// palette of the screens, 153718 bytes, rows stored bottom-up, two pixels a byte.

#include <array>
#include <cstdint>
#include <span>

namespace storage {

constexpr uint32_t screenWidth = 640;
constexpr uint32_t screenHeight = 480;
constexpr uint32_t bmpHeaderSize = 118;
constexpr uint32_t bmpRowBytes = screenWidth / 2;                   // 320, already a multiple of 4
constexpr uint32_t bmpPixelBytes = bmpRowBytes * screenHeight;      // 153600
constexpr uint32_t bmpFileLength = bmpHeaderSize + bmpPixelBytes;   // 153718

struct PaletteEntry {
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;
};

// The screens' 16 colours as the file names them (blue, green, red).
constexpr std::array<PaletteEntry, 16> screenshotPalette{{
    {0, 0, 0},     {192, 0, 0},   {0, 192, 0},   {192, 192, 0},  {0, 0, 192},   {192, 0, 192},
    {0, 192, 192}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
}};

// `BmpHeaderTemplate`: the file header, the info header and the palette, the same in every screenshot.
extern const std::array<uint8_t, bmpHeaderSize> bmpHeaderTemplate;

// 640 colour indexes as 320 bytes: the left pixel of each pair in the high four bits.
std::array<uint8_t, bmpRowBytes> packScreenRow(std::span<const uint8_t, screenWidth> pixels);

}  // namespace storage
