#pragma once
// Where the keyboard cursor and the table go on the pattern manager screen: the cursor keys, the paging keys,
// the scroll arrows and the scroll bar. The table shows 12 of the 255 slots; its first row shows `tableTop`,
// 1..244, so the last row shows at most 255. The cursor stands on one of the zones 0..62: the 60 table cells
// (12 x column + row; columns RECORD, ERASE, PLAY, COMPARE, REMARK), the COMPARE header, EXIT and HELP.

#include <array>
#include <cstdint>

namespace control {

inline constexpr uint8_t tableRows = 12;
inline constexpr uint8_t tableColumns = 5;
inline constexpr uint8_t tableCells = tableRows * tableColumns;  // 60
inline constexpr uint8_t firstTableTop = 1;
inline constexpr uint8_t lastTableTop = 244;  // rows 244..255

// The zones the cursor can stand on besides the table cells.
inline constexpr uint8_t compareHeaderCell = 60;
inline constexpr uint8_t exitCell = 61;
inline constexpr uint8_t helpCell = 62;

enum class TableColumn : uint8_t { record = 0, erase = 1, play = 2, compare = 3, remark = 4 };

constexpr uint8_t tableCell(TableColumn column, uint8_t row) {
  return static_cast<uint8_t>(static_cast<uint8_t>(column) * tableRows + row);
}
constexpr uint8_t cellRow(uint8_t cell) { return static_cast<uint8_t>(cell % tableRows); }
constexpr TableColumn cellColumn(uint8_t cell) { return static_cast<TableColumn>(cell / tableRows); }
constexpr bool isTableCell(uint8_t cell) { return cell < tableCells; }

// The part of the manager's state that the cursor and paging rules change.
struct TableView {
  uint8_t tableTop = firstTableTop;
  uint8_t cursorCell = 24;  // the PLAY cell of the first row
  friend bool operator==(const TableView&, const TableView&) = default;
};

enum class CursorKey : uint8_t { up, down, left, right, pageUp, pageDown, home, end };

// The cursor rules of the screen; keys that make no sense where the cursor stands leave the view as it is.
TableView moveCursor(TableView view, CursorKey key);

// The scroll arrows (mouse zones 71 and 72): inside the table the cursor moves one row while it can,
// otherwise the table scrolls by one row while it can.
TableView clickArrowUp(TableView view);
TableView clickArrowDown(TableView view);

// The 12 positions of the scroll bar and the first pattern each shows; the cursor keeps its cell.
inline constexpr std::array<uint8_t, 12> scrollBarTops{1, 22, 43, 65, 86, 107, 128, 150, 171, 192, 213, 235};
TableView clickScrollBar(TableView view, uint8_t position);

// The bar's row offset 0..11 for a table position: the filled block of the bar stands at row 31 + this.
constexpr uint8_t scrollBarMark(uint8_t tableTop) { return static_cast<uint8_t>(tableTop / 21); }

}  // namespace control
