/*
 * Holds the screen's layout as one table indexed by zone number, and looks it up both ways: zoneAt
 * goes from a pixel to a number, zoneCells from a number to its cells. The table is filled by a
 * constexpr function, the regular parts by loops and the rest by name. Since both lookups read the
 * same table, moving a zone here moves its click area and its reported cells together.
 */
#include "screen/manager_zones.hpp"

namespace screen {

namespace {

constexpr uint8_t tableFirstRow = 31;
constexpr uint8_t buttonColumn = 72;
constexpr uint8_t buttonWidth = 6;
constexpr uint8_t leftBoxColumn = 62;

struct TableColumn {
  uint8_t firstColumn;
  uint8_t width;
};
// RECORD 2..7, ERASE 9..13, PLAY 15..18, COMPARE 20..26, REMARK 28..59; cell number = 12 x column + row.
constexpr std::array<TableColumn, 5> tableColumns{{{2, 6}, {9, 5}, {15, 4}, {20, 7}, {28, 32}}};

constexpr std::array<Zone, zoneCount> buildZones() {
  std::array<Zone, zoneCount> zones{};
  for (uint8_t column = 0; column < tableColumns.size(); ++column) {
    for (uint8_t row = 0; row < zone::tableRows; ++row) {
      // The numbering must agree with firstRecord, firstErase and the others in the header: PLAY
      // in table row 3 is 2 x 12 + 3 = 27, at grid row 34, columns 15..18.
      zones[column * zone::tableRows + row] =
          Zone{static_cast<uint8_t>(tableFirstRow + row), tableColumns[column].firstColumn, tableColumns[column].width};
    }
  }
  zones[zone::compareHeader] = Zone{29, 20, 7};
  zones[zone::exitButton] = Zone{4, buttonColumn, buttonWidth};
  zones[zone::helpButton] = Zone{8, buttonColumn, buttonWidth};
  zones[zone::signalLine] = Zone{12, buttonColumn, buttonWidth};
  zones[zone::sourceLine] = Zone{13, buttonColumn, buttonWidth};
  zones[zone::lineIn] = Zone{15, buttonColumn, buttonWidth};
  zones[zone::cd] = Zone{16, buttonColumn, buttonWidth};
  zones[zone::microphone] = Zone{17, buttonColumn, buttonWidth};
  zones[zone::inputVolumeUp] = Zone{24, buttonColumn, buttonWidth};
  zones[zone::inputVolumeDown] = Zone{26, buttonColumn, buttonWidth};
  zones[zone::performanceLine] = Zone{46, 3, 27};
  zones[zone::scrollUp] = Zone{30, 0, 1};
  zones[zone::scrollDown] = Zone{43, 0, 1};
  for (uint8_t position = 0; position < zone::tableRows; ++position) {
    // The bar has one cell beside each table row, 31..42, between the arrows at 30 and 43.
    zones[zone::firstScrollBar + position] = Zone{static_cast<uint8_t>(tableFirstRow + position), 0, 1};
  }
  zones[zone::yes] = Zone{46, 54, 5};
  zones[zone::no] = Zone{46, 62, 4};
  zones[zone::outputVolumeUp] = Zone{24, leftBoxColumn, buttonWidth};
  zones[zone::outputVolumeDown] = Zone{26, leftBoxColumn, buttonWidth};
  zones[zone::lengthFirstLine] = Zone{15, leftBoxColumn, buttonWidth};
  zones[zone::lengthThirdLine] = Zone{17, leftBoxColumn, buttonWidth};
  return zones;
}

}  // namespace

const std::array<Zone, zoneCount> ManagerZones = buildZones();

std::optional<uint8_t> zoneAt(uint16_t x, uint16_t y) {
  const uint8_t row = cellRowOf(y);
  const uint8_t column = cellColumnOf(x);
  for (uint8_t number = 0; number < zoneCount; ++number) {
    const Zone& candidate = ManagerZones[number];
    // The end column is exclusive, so a zone of width 0 never matches. Pixel (165, 345) is column
    // 20, row 34, which gives zone 39; column 14 in the same row lies between ERASE and PLAY and
    // gives nothing.
    if (candidate.row == row && candidate.firstColumn <= column && column < candidate.firstColumn + candidate.width) {
      return number;
    }
  }
  return std::nullopt;
}

Zone zoneCells(uint8_t zoneNumber) { return zoneNumber < zoneCount ? ManagerZones[zoneNumber] : Zone{}; }

}  // namespace screen
