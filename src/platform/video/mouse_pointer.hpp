#pragma once
// The mouse pointer as the mouse driver shows it. It is not in video memory: the renderer lays it over the
// picture wherever the driver says it is shown.

#include <cstdint>

#include "platform/video/picture.hpp"

namespace platform {

// Where the pointer is and whether it is shown, in the mouse driver's 640x480 pixels in both modes; in the text
// mode the pointer covers the cell under that point (80 cells across, 25 down the 480 lines).
struct PointerOverlay {
  bool shown = false;
  int16_t x = 0;
  int16_t y = 0;
  friend bool operator==(const PointerOverlay&, const PointerOverlay&) = default;
};

// The driver's arrow for the graphics modes: white with a black outline, its tip (the hot spot) at (x, y);
// what falls outside the picture is cut off.
void drawPointerArrow(Picture& picture, int x, int y);

// The driver's text pointer: the screen mask 77FFh and the pointer mask 7700h applied to the cell under it,
// which swaps the colours of foreground and background (without intensity and blink).
constexpr uint8_t textPointerAttribute(uint8_t attribute) { return static_cast<uint8_t>((attribute & 0x77) ^ 0x77); }

}  // namespace platform
