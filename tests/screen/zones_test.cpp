// The pattern manager's zones: which zone a pixel position hits.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "screen/manager_zones.hpp"

namespace screen {
namespace {

struct Hit {
  uint16_t x;
  uint16_t y;
  std::optional<uint8_t> zone;
};

TEST(ManagerZones, PixelsHitTheFirstZoneOfTheirCell) {
  auto cell = [](uint8_t row, uint8_t column, std::optional<uint8_t> zone) {
    return Hit{static_cast<uint16_t>(column * 8 + 4), static_cast<uint16_t>(row * 10 + 5), zone};
  };
  const std::vector<Hit> hits{
      {20, 315, 0},                 // row 31, column 2: RECORD of table row 0
      {0, 305, zone::scrollUp},     // row 30, column 0
      {23, 319, 0},                 // the last pixel of that cell
      {15, 310, std::nullopt},      // column 2 starts at x 16: x 15 is column 1
      cell(31, 8, std::nullopt),    // between RECORD and ERASE
      cell(46, 60, std::nullopt),   // between Yes and No
      cell(42, 7, 11),              // RECORD of the last table row
      cell(42, 59, 59),             // the end of the last REMARK cell
      cell(31, 60, std::nullopt),   // the table's CREATED column is no zone
      cell(29, 20, zone::compareHeader),
      cell(29, 27, std::nullopt),
      cell(46, 3, zone::performanceLine),
      cell(46, 29, zone::performanceLine),
      cell(46, 30, std::nullopt),
      cell(46, 54, zone::yes),
      cell(46, 58, zone::yes),
      cell(46, 59, std::nullopt),
      cell(46, 62, zone::no),
      cell(46, 65, zone::no),
      cell(46, 66, std::nullopt),
      cell(31, 0, zone::firstScrollBar),
      cell(42, 0, zone::firstScrollBar + 11),
      cell(43, 0, zone::scrollDown),
      cell(4, 71, std::nullopt),
      cell(4, 72, zone::exitButton),
      cell(4, 77, zone::exitButton),
      cell(4, 78, std::nullopt),
      cell(17, 67, zone::lengthThirdLine),
      cell(16, 62, std::nullopt),   // the LENGTH box's middle line
      cell(24, 62, zone::outputVolumeUp),
      cell(25, 72, std::nullopt),   // the volume figure between the arrows
      {639, 479, std::nullopt},
  };
  for (const Hit& hit : hits) EXPECT_EQ(zoneAt(hit.x, hit.y), hit.zone) << hit.x << "," << hit.y;
}

// Every button and box line at its first and last pixel, and the pixels just outside it: the places the screens
// draw them, written out here rather than read from the zone table.
TEST(ManagerZones, EachButtonIsHitFromItsFirstToItsLastPixel) {
  struct Button {
    std::optional<uint8_t> zone;
    uint16_t row;
    uint16_t firstColumn;
    uint16_t width;
  };
  const std::vector<Button> buttons{
      {zone::exitButton, 4, 72, 6},
      {zone::helpButton, 8, 72, 6},
      {zone::signalLine, 12, 72, 6},
      {zone::sourceLine, 13, 72, 6},
      {zone::lineIn, 15, 72, 6},
      {zone::cd, 16, 72, 6},
      {zone::microphone, 17, 72, 6},
      {zone::inputVolumeUp, 24, 72, 6},
      {zone::inputVolumeDown, 26, 72, 6},
      {zone::outputVolumeUp, 24, 62, 6},
      {zone::outputVolumeDown, 26, 62, 6},
      {zone::lengthFirstLine, 15, 62, 6},
      {zone::lengthThirdLine, 17, 62, 6},
      {zone::compareHeader, 29, 20, 7},
      {zone::performanceLine, 46, 3, 27},
      {zone::yes, 46, 54, 5},
      {zone::no, 46, 62, 4},
      {zone::scrollUp, 30, 0, 1},
      {zone::scrollDown, 43, 0, 1},
      {zone::firstScrollBar, 31, 0, 1},
      {zone::firstScrollBar + 11, 42, 0, 1},
      {zone::firstRecord, 31, 2, 6},
      {zone::firstErase + 5, 36, 9, 5},
      {zone::firstPlay, 31, 15, 4},
      {zone::firstCompare + 11, 42, 20, 7},
      {zone::firstRemark + 11, 42, 28, 32},
      // The rows between the buttons are no zone.
      {std::nullopt, 25, 62, 16},
      {std::nullopt, 14, 62, 16},
  };
  for (const Button& b : buttons) {
    const auto top = static_cast<uint16_t>(b.row * 10);
    const auto bottom = static_cast<uint16_t>(top + 9);
    const auto left = static_cast<uint16_t>(b.firstColumn * 8);
    const auto right = static_cast<uint16_t>((b.firstColumn + b.width) * 8 - 1);
    const std::string where = "row " + std::to_string(b.row) + " column " + std::to_string(b.firstColumn);
    EXPECT_EQ(zoneAt(left, top), b.zone) << where;
    EXPECT_EQ(zoneAt(right, bottom), b.zone) << where;
    if (b.zone) {
      if (left > 0) {
        EXPECT_NE(zoneAt(static_cast<uint16_t>(left - 1), top), b.zone) << where << ", left of it";
      }
      EXPECT_NE(zoneAt(static_cast<uint16_t>(right + 1), top), b.zone) << where << ", right of it";
      EXPECT_NE(zoneAt(left, static_cast<uint16_t>(top - 1)), b.zone) << where << ", above it";
      EXPECT_NE(zoneAt(left, static_cast<uint16_t>(bottom + 1)), b.zone) << where << ", below it";
    }
  }
  EXPECT_EQ(zoneCells(zone::firstPlay), (Zone{31, 15, 4})) << "the cursor's first cell";
  EXPECT_EQ(zoneCells(zoneCount).width, 0);
}

}  // namespace
}  // namespace screen
