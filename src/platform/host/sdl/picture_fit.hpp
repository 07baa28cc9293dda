#pragma once
// Where the picture stands in the window: the largest whole multiple of its size that fits, centred, so that
// every pixel of the picture is a square block of host pixels (nearest neighbour, aspect kept). A window
// smaller than the picture gets it shrunk to fit, still centred and with its aspect.

#include <cstdint>

namespace platform {

struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

struct PicturePoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const PicturePoint&, const PicturePoint&) = default;
};

// The largest whole scale at which a picture fits an area, at least 1.
int largestWholeScale(int areaWidth, int areaHeight, int pictureWidth, int pictureHeight);

// The picture's place in an area of `areaWidth` x `areaHeight` host pixels.
PictureRect fitPicture(int areaWidth, int areaHeight, int pictureWidth, int pictureHeight);

// The window as the pointer sees it. Pointer positions come in window coordinates, which on a high-density
// display are fewer than the drawable's pixels; the picture is placed in drawable pixels.
struct WindowGeometry {
  int windowWidth = 0;
  int windowHeight = 0;
  int drawableWidth = 0;
  int drawableHeight = 0;
  int pictureWidth = 0;
  int pictureHeight = 0;
  PictureRect rect;  // in drawable pixels
};

WindowGeometry windowGeometry(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight,
                              int pictureWidth, int pictureHeight);

// A window point as a pixel of the picture; points beside the picture are clamped to its edge.
PicturePoint windowToPicture(const WindowGeometry& geometry, int windowX, int windowY);

// The window point at the centre of a picture pixel, so that mapping it back gives the same pixel.
PicturePoint pictureToWindow(const WindowGeometry& geometry, int pictureX, int pictureY);

}  // namespace platform
