#include "platform/host/sdl/picture_fit.hpp"

#include <algorithm>
#include <cstdint>

namespace platform {

int largestWholeScale(int areaWidth, int areaHeight, int pictureWidth, int pictureHeight) {
  if (pictureWidth <= 0 || pictureHeight <= 0) return 1;
  return std::max(1, std::min(areaWidth / pictureWidth, areaHeight / pictureHeight));
}

PictureRect fitPicture(int areaWidth, int areaHeight, int pictureWidth, int pictureHeight) {
  if (areaWidth <= 0 || areaHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return {};
  int width = pictureWidth;
  int height = pictureHeight;
  if (areaWidth >= pictureWidth && areaHeight >= pictureHeight) {
    const int scale = largestWholeScale(areaWidth, areaHeight, pictureWidth, pictureHeight);
    width = pictureWidth * scale;
    height = pictureHeight * scale;
  } else {
    // Shrunk: the side that limits fills the area, the other follows with the aspect (products in 64 bits).
    const int64_t byWidth = static_cast<int64_t>(areaWidth) * pictureHeight;
    const int64_t byHeight = static_cast<int64_t>(areaHeight) * pictureWidth;
    if (byWidth <= byHeight) {
      width = areaWidth;
      height = std::max(1, static_cast<int>(byWidth / pictureWidth));
    } else {
      height = areaHeight;
      width = std::max(1, static_cast<int>(byHeight / pictureHeight));
    }
  }
  return {(areaWidth - width) / 2, (areaHeight - height) / 2, width, height};
}

WindowGeometry windowGeometry(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight,
                              int pictureWidth, int pictureHeight) {
  return {windowWidth,  windowHeight,  drawableWidth,
          drawableHeight, pictureWidth, pictureHeight,
          fitPicture(drawableWidth, drawableHeight, pictureWidth, pictureHeight)};
}

namespace {

// Window coordinates to drawable pixels and back: a high-density display has more pixels than points.
int64_t toDrawable(int value, int drawable, int window) {
  return window > 0 ? static_cast<int64_t>(value) * drawable / window : value;
}

}  // namespace

PicturePoint windowToPicture(const WindowGeometry& g, int windowX, int windowY) {
  if (g.rect.width <= 0 || g.rect.height <= 0) return {};
  const int64_t dx = toDrawable(windowX, g.drawableWidth, g.windowWidth) - g.rect.x;
  const int64_t dy = toDrawable(windowY, g.drawableHeight, g.windowHeight) - g.rect.y;
  // Floor division, so that a point left of or above the picture clamps to 0 rather than rounding into it.
  auto scaled = [](int64_t offset, int picture, int rectSize) {
    const int64_t product = offset * picture;
    int64_t pixel = product / rectSize;
    if (product < 0 && product % rectSize != 0) --pixel;
    return static_cast<int>(std::clamp<int64_t>(pixel, 0, picture - 1));
  };
  return {scaled(dx, g.pictureWidth, g.rect.width), scaled(dy, g.pictureHeight, g.rect.height)};
}

PicturePoint pictureToWindow(const WindowGeometry& g, int pictureX, int pictureY) {
  if (g.pictureWidth <= 0 || g.pictureHeight <= 0) return {};
  auto centre = [](int pixel, int picture, int rectStart, int rectSize, int drawable, int window) {
    const int clamped = std::clamp(pixel, 0, picture - 1);
    // The middle of the pixel's block, in drawable pixels, then back to window coordinates.
    const int64_t drawableCentre = rectStart + (static_cast<int64_t>(2 * clamped + 1) * rectSize) / (2 * picture);
    return static_cast<int>(drawable > 0 ? drawableCentre * window / drawable : drawableCentre);
  };
  return {centre(pictureX, g.pictureWidth, g.rect.x, g.rect.width, g.drawableWidth, g.windowWidth),
          centre(pictureY, g.pictureHeight, g.rect.y, g.rect.height, g.drawableHeight, g.windowHeight)};
}

}  // namespace platform
