#pragma once
// Writing a picture of the 16 VGA colours as a PNG with a palette, through libpng.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "scan/level_plot.hpp"

namespace scan {

// The VGA's standard 16 colours as red, green, blue.
extern const std::array<uint8_t, 48> vgaPalette;

// False, with libpng's reason, when the picture could not be written.
bool writePng(std::FILE* file, const IndexedPicture& picture, std::string& error);

}  // namespace scan
