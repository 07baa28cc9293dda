#pragma once
// A composed picture of the display: one colour index 0..15 a pixel, row after row from the top left. The
// colours are those of standardVgaPalette.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct Picture {
  uint16_t width = 0;
  uint16_t height = 0;
  std::vector<uint8_t> pixels;

  uint8_t at(uint16_t x, uint16_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  uint8_t& at(uint16_t x, uint16_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
  void resize(uint16_t newWidth, uint16_t newHeight) {
    width = newWidth;
    height = newHeight;
    pixels.assign(static_cast<size_t>(newWidth) * newHeight, 0);
  }
  friend bool operator==(const Picture&, const Picture&) = default;
};

}  // namespace platform
