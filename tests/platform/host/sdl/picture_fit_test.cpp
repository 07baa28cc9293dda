#include "platform/host/sdl/picture_fit.hpp"

#include <gtest/gtest.h>

namespace platform {

void PrintTo(const PictureRect& r, std::ostream* os) { *os << r.width << "x" << r.height << " at " << r.x << "," << r.y; }
void PrintTo(const PicturePoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

namespace {

struct FitCase {
  int areaWidth, areaHeight, pictureWidth, pictureHeight;
  PictureRect expected;
};

void PrintTo(const FitCase& c, std::ostream* os) {
  *os << c.pictureWidth << "x" << c.pictureHeight << " in " << c.areaWidth << "x" << c.areaHeight;
}

class PictureFits : public ::testing::TestWithParam<FitCase> {};

TEST_P(PictureFits, AtTheLargestWholeScaleCentred) {
  const FitCase& c = GetParam();
  EXPECT_EQ(fitPicture(c.areaWidth, c.areaHeight, c.pictureWidth, c.pictureHeight), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Areas, PictureFits,
    ::testing::Values(FitCase{640, 480, 640, 480, {0, 0, 640, 480}},
                      FitCase{1280, 960, 640, 480, {0, 0, 1280, 960}},
                      FitCase{1919, 1080, 640, 480, {319, 60, 1280, 960}},    // 2: 3 would be 1440 high
                      FitCase{1280, 960, 640, 400, {0, 80, 1280, 800}},       // the text screen, same window
                      FitCase{2000, 500, 640, 480, {680, 10, 640, 480}},      // the height limits
                      FitCase{320, 480, 640, 480, {0, 120, 320, 240}},        // smaller: shrunk, aspect kept
                      FitCase{640, 100, 640, 400, {240, 0, 160, 100}},
                      FitCase{0, 480, 640, 480, {0, 0, 0, 0}}));

TEST(PictureFit, LargestWholeScaleIsAtLeastOne) {
  EXPECT_EQ(largestWholeScale(1920, 1048, 640, 480), 2);
  EXPECT_EQ(largestWholeScale(3840, 2100, 640, 480), 4);
  EXPECT_EQ(largestWholeScale(600, 400, 640, 480), 1);
}

TEST(PictureFit, WindowPointsMapToPicturePixelsWhateverTheScale) {
  for (int scale = 1; scale <= 3; ++scale) {
    // Bars of 7 host pixels left and right.
    const WindowGeometry g = windowGeometry(640 * scale + 14, 480 * scale, 640 * scale + 14, 480 * scale, 640, 480);
    ASSERT_EQ(g.rect, (PictureRect{7, 0, 640 * scale, 480 * scale}));
    EXPECT_EQ(windowToPicture(g, 7, 0), (PicturePoint{0, 0}));
    EXPECT_EQ(windowToPicture(g, 7 + scale - 1, scale - 1), (PicturePoint{0, 0}));
    EXPECT_EQ(windowToPicture(g, 7 + scale, scale), (PicturePoint{1, 1}));
    EXPECT_EQ(windowToPicture(g, 7 + 640 * scale - 1, 480 * scale - 1), (PicturePoint{639, 479}));
    // On the bars and beyond the window the point clamps to the picture's edge.
    EXPECT_EQ(windowToPicture(g, 0, -5), (PicturePoint{0, 0}));
    EXPECT_EQ(windowToPicture(g, 6, 10 * scale), (PicturePoint{0, 10}));
    EXPECT_EQ(windowToPicture(g, 640 * scale + 13, 480 * scale + 50), (PicturePoint{639, 479}));
    // A pixel's centre maps back to the pixel, at every pixel of a row and a column.
    for (int x = 0; x < 640; ++x) {
      const PicturePoint w = pictureToWindow(g, x, 277);
      ASSERT_EQ(windowToPicture(g, w.x, w.y), (PicturePoint{x, 277})) << "scale " << scale;
    }
    for (int y = 0; y < 480; ++y) {
      const PicturePoint w = pictureToWindow(g, 489, y);
      ASSERT_EQ(windowToPicture(g, w.x, w.y), (PicturePoint{489, y})) << "scale " << scale;
    }
  }
}

TEST(PictureFit, AHighDensityDisplayCountsTheWindowInPoints) {
  // 640x480 points, 1280x960 pixels: the picture at scale 2 in pixels, scale 1 in points.
  const WindowGeometry g = windowGeometry(640, 480, 1280, 960, 640, 480);
  EXPECT_EQ(g.rect, (PictureRect{0, 0, 1280, 960}));
  EXPECT_EQ(windowToPicture(g, 320, 240), (PicturePoint{320, 240}));
  const PicturePoint w = pictureToWindow(g, 100, 50);
  EXPECT_EQ(windowToPicture(g, w.x, w.y), (PicturePoint{100, 50}));
}

}  // namespace
}  // namespace platform
