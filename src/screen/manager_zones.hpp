#pragma once
// The pattern manager screen's zones on the 80x48 grid: the table cells, the buttons and the scroll bar, each
// a row, a first column and a width. The keyboard cursor stands on one of zones 0..62; a mouse click is turned
// into an event by the first zone, in number order, that holds the clicked cell.

#include <array>
#include <cstdint>
#include <optional>

namespace screen {

struct Zone {
  uint8_t row = 0;
  uint8_t firstColumn = 0;
  uint8_t width = 0;
  friend bool operator==(const Zone&, const Zone&) = default;
};

constexpr uint8_t zoneCount = 91;

// Zone numbers the screens and the mouse handler name.
namespace zone {
constexpr uint8_t firstRecord = 0;     // 0..11: RECORD cells of table rows 0..11
constexpr uint8_t firstErase = 12;     // 12..23
constexpr uint8_t firstPlay = 24;      // 24..35
constexpr uint8_t firstCompare = 36;   // 36..47
constexpr uint8_t firstRemark = 48;    // 48..59
constexpr uint8_t compareHeader = 60;
constexpr uint8_t exitButton = 61;
constexpr uint8_t helpButton = 62;
constexpr uint8_t signalLine = 63;
constexpr uint8_t sourceLine = 64;
constexpr uint8_t lineIn = 65;
constexpr uint8_t cd = 66;
constexpr uint8_t microphone = 67;
constexpr uint8_t inputVolumeUp = 68;
constexpr uint8_t inputVolumeDown = 69;
constexpr uint8_t performanceLine = 70;
constexpr uint8_t scrollUp = 71;
constexpr uint8_t scrollDown = 72;
constexpr uint8_t firstScrollBar = 73;  // 73..84: bar positions 0..11
constexpr uint8_t yes = 85;
constexpr uint8_t no = 86;
constexpr uint8_t outputVolumeUp = 87;
constexpr uint8_t outputVolumeDown = 88;
constexpr uint8_t lengthFirstLine = 89;
constexpr uint8_t lengthThirdLine = 90;
// The cursor can stand on the table cells, the COMPARE header, EXIT and HELP.
constexpr uint8_t lastCursorZone = helpButton;
constexpr uint8_t tableRows = 12;
}  // namespace zone

extern const std::array<Zone, zoneCount> ManagerZones;

// The cell that a pointer position in pixels lies on: row y div 10, column x div 8.
constexpr uint8_t cellRowOf(uint16_t y) { return static_cast<uint8_t>(y / 10 > 0xFF ? 0xFF : y / 10); }
constexpr uint8_t cellColumnOf(uint16_t x) { return static_cast<uint8_t>(x / 8 > 0xFF ? 0xFF : x / 8); }

// The first zone holding the cell under pixel (x, y), or nothing (outside every zone, or between two).
std::optional<uint8_t> zoneAt(uint16_t x, uint16_t y);
// A zone's row, first column and width; a number beyond the table gives a zone of width 0.
Zone zoneCells(uint8_t zoneNumber);

// The Yes/No question's state byte.
namespace box_flags {
constexpr uint8_t focusNo = 0x01;
constexpr uint8_t focusYes = 0x02;   // always the complement of focusNo
constexpr uint8_t noClicked = 0x04;
constexpr uint8_t yesClicked = 0x08;
constexpr uint8_t open = 0x80;       // the mouse handler then reports Yes and No only
constexpr uint8_t opening = open | focusYes;
}  // namespace box_flags

}  // namespace screen
