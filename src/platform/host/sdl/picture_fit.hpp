#pragma once
// Where the picture stands in the window: the largest whole multiple of its size that fits, centred, so every
// pixel of the picture is a square block of host pixels (nearest neighbour, aspect kept). A window smaller
// than the picture gets it shrunk to fit, still centred and with its aspect.

#include <cstdint>

namespace platform {

struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

// `areaWidth` x `areaHeight`: the drawable size in host pixels.
PictureRect fitPicture(int areaWidth, int areaHeight, int pictureWidth, int pictureHeight);

// The largest whole scale at which a picture fits an area (at least 1).
int largestWholeScale(int areaWidth, int areaHeight, int pictureWidth, int pictureHeight);

struct PicturePoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const PicturePoint&, const PicturePoint&) = default;
};

// A window point (in the window's coordinates, which may differ from drawable pixels on a high-density
// display) as a pixel of the picture; points beside the picture are clamped to its edge.
PicturePoint windowToPicture(int windowX, int windowY, int windowWidth, int windowHeight, const PictureRect& rect,
                             int drawableWidth, int drawableHeight, int pictureWidth, int pictureHeight);

// The window point at the centre of a picture pixel, so that mapping it back gives the same pixel.
PicturePoint pictureToWindow(int pictureX, int pictureY, int windowWidth, int windowHeight, const PictureRect& rect,
                             int drawableWidth, int drawableHeight, int pictureWidth, int pictureHeight);

}  // namespace platform
