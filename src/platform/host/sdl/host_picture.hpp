#pragma once
// A picture as the window shows it: colour indices, row after row from the top left, and the colours they
// stand for. The renderer's pictures come with the VGA's standard palette.

#include <cstdint>
#include <span>

#include "platform/video/picture.hpp"
#include "platform/video/vga_palette.hpp"

namespace platform {

struct HostPicture {
  std::span<const uint8_t> pixels;  // width * height indices
  uint16_t width = 0;
  uint16_t height = 0;
  std::span<const Rgb> palette;     // an index beyond it shows black
};

inline HostPicture hostPicture(const Picture& picture, std::span<const Rgb> palette = standardVgaPalette) {
  return {picture.pixels, picture.width, picture.height, palette};
}

}  // namespace platform
