/*
 * Draws a fixed arrow bitmap into a picture of colour indices, clipping it pixel by pixel and
 * leaving the picture untouched under blanks.
 */
#include "platform/video/mouse_pointer.hpp"

#include <array>
#include <string_view>

namespace platform {

namespace {
// '#' the black outline, '.' the white inside, ' ' transparent.
constexpr std::array<std::string_view, 17> arrow{
    "#          ",
    "##         ",
    "#.#        ",
    "#..#       ",
    "#...#      ",
    "#....#     ",
    "#.....#    ",
    "#......#   ",
    "#.......#  ",
    "#........# ",
    "#.....#####",
    "#..#..#    ",
    "#.# #..#   ",
    "##  #..#   ",
    "#    #..#  ",
    "     #..#  ",
    "      ##   ",
};
constexpr uint8_t outlineColour = 0;
constexpr uint8_t insideColour = 15;
}  // namespace

void drawPointerArrow(Picture& picture, int x, int y) {
  for (size_t row = 0; row < arrow.size(); ++row) {
    const int py = y + static_cast<int>(row);
    if (py < 0 || py >= picture.height) continue;
    for (size_t column = 0; column < arrow[row].size(); ++column) {
      // Signed arithmetic lets the arrow start left of the picture: with x at -3, columns 0 to 2
      // are skipped and column 3 lands at px 0.
      const int px = x + static_cast<int>(column);
      if (px < 0 || px >= picture.width) continue;
      const char shape = arrow[row][column];
      if (shape == ' ') continue;
      // The narrowing casts lose nothing, as both coordinates were checked against the picture's
      // 16-bit size above.
      picture.at(static_cast<uint16_t>(px), static_cast<uint16_t>(py)) = shape == '#' ? outlineColour : insideColour;
    }
  }
}

}  // namespace platform
