/*
 * Passes the colour indices to libpng unchanged, with vgaPalette as the colour map.
 */
#include "scan/png_file.hpp"

#include <png.h>

#include <array>
#include <cstring>

namespace scan {

const std::array<uint8_t, 48> vgaPalette{
    0x00, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0x00, 0xAA, 0xAA, 0xAA, 0x00, 0x00, 0xAA,
    0x00, 0xAA, 0xAA, 0x55, 0x00, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0x55, 0x55, 0xFF, 0x55, 0xFF,
    0x55, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0x55, 0xFF, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0xFF, 0xFF, 0xFF};

bool writePng(std::FILE* file, const IndexedPicture& picture, std::string& error) {
  // The simplified interface keeps libpng's long jumps inside libpng.
  png_image image;
  // libpng expects the structure to be zeroed before its version and the other fields are set.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 16;
  // The row stride is counted in components; a colour-mapped pixel has one, so it equals the
  // width.
  const int written = png_image_write_to_stdio(&image, file, 0, picture.pixels.data(),
                                               static_cast<png_int_32>(picture.width), vgaPalette.data());
  if (written == 0) {
    // The reason is copied before the image is freed.
    error = image.message;
    png_image_free(&image);
    return false;
  }
  // Buffered bytes can still fail to be written, so success waits for the flush.
  if (std::fflush(file) != 0) {
    error = "write failed";
    return false;
  }
  return true;
}

}  // namespace scan
