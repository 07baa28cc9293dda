// The pattern manager's zones: which zone a pixel position hits.

#include <gtest/gtest.h>

#include <optional>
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

TEST(ManagerZones, EveryZonesCellsHitItAndNoOtherZoneOverlaps) {
  for (uint8_t number = 0; number < zoneCount; ++number) {
    const Zone z = zoneCells(number);
    ASSERT_GT(z.width, 0) << int(number);
    for (uint8_t column = z.firstColumn; column < z.firstColumn + z.width; ++column) {
      EXPECT_EQ(zoneAt(static_cast<uint16_t>(column * 8), static_cast<uint16_t>(z.row * 10 + 9)), number)
          << "zone " << int(number) << " column " << int(column);
    }
  }
  EXPECT_EQ(zoneCells(zone::firstPlay), (Zone{31, 15, 4})) << "the cursor's first cell";
  EXPECT_EQ(zoneCells(zone::firstRemark + 11), (Zone{42, 28, 32}));
  EXPECT_EQ(zoneCells(zoneCount).width, 0);
}

}  // namespace
}  // namespace screen
