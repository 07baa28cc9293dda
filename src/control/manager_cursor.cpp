/*
 * Works out where the manager's cursor and the table's scroll position go after a key or a mouse
 * click. Each public function takes a TableView by value and returns the changed copy, so the
 * caller's view stays as it was until the result is stored. A key is handled by the kind of cell
 * the cursor is on: table cells share one set of rules, while the exit, help and compare header
 * cells have their own. Scrolling stops at the first and last table top.
 */
#include "control/manager_cursor.hpp"

namespace control {
namespace {

constexpr uint8_t remarkOfFirstRow = tableCell(TableColumn::remark, 0);     // 48
constexpr uint8_t playOfFirstRow = tableCell(TableColumn::play, 0);         // 24
constexpr uint8_t compareOfFirstRow = tableCell(TableColumn::compare, 0);   // 36
constexpr uint8_t lastRow = tableRows - 1;

void scrollUp(TableView& view) {
  if (view.tableTop > firstTableTop) --view.tableTop;
}

void scrollDown(TableView& view) {
  if (view.tableTop < lastTableTop) ++view.tableTop;
}

// Keeps the column and replaces only the row.
void toRow(TableView& view, uint8_t row) { view.cursorCell = tableCell(cellColumn(view.cursorCell), row); }

TableView fromTableCell(TableView view, CursorKey key) {
  const uint8_t row = cellRow(view.cursorCell);
  const auto column = static_cast<uint8_t>(cellColumn(view.cursorCell));
  switch (key) {
    case CursorKey::up:
      if (row != 0) {
        // Cells are numbered down each column, so one less is the row above: 25 goes to 24 in the
        // play column. The row test keeps the step inside the column.
        --view.cursorCell;
      } else if (cellColumn(view.cursorCell) == TableColumn::compare) {
        view.cursorCell = compareHeaderCell;  // the column's header starts the comparison
      } else {
        scrollUp(view);
      }
      break;
    case CursorKey::down:
      if (row != lastRow) {
        ++view.cursorCell;
      } else {
        scrollDown(view);
      }
      break;
    case CursorKey::left:
      // Left and right wrap round within the same row and never scroll.
      view.cursorCell = tableCell(static_cast<TableColumn>(column == 0 ? tableColumns - 1 : column - 1), row);
      break;
    case CursorKey::right:
      view.cursorCell = tableCell(static_cast<TableColumn>(column == tableColumns - 1 ? 0 : column + 1), row);
      break;
    case CursorKey::pageUp:
      // A page key moves the table and leaves the cursor on its row. Only when the table is
      // already at its limit does the cursor itself go to the edge row.
      if (view.tableTop == firstTableTop) {
        toRow(view, 0);
      } else if (view.tableTop <= tableRows) {
        // Subtracting a page from a top this small would give 0 or wrap round in the uint8_t, so
        // it goes to the first top instead.
        view.tableTop = firstTableTop;
      } else {
        view.tableTop = static_cast<uint8_t>(view.tableTop - tableRows);
      }
      break;
    case CursorKey::pageDown:
      if (view.tableTop >= lastTableTop) {
        // Page down mirrors page up: within a page of the end it stops at lastTableTop, so the
        // addition below cannot pass it.
        toRow(view, lastRow);
      } else if (view.tableTop >= lastTableTop - tableRows) {
        view.tableTop = lastTableTop;
      } else {
        view.tableTop = static_cast<uint8_t>(view.tableTop + tableRows);
      }
      break;
    case CursorKey::home:
      view.tableTop = firstTableTop;
      toRow(view, 0);
      break;
    case CursorKey::end:
      view.tableTop = lastTableTop;
      toRow(view, lastRow);
      break;
  }
  return view;
}

}  // namespace

TableView moveCursor(TableView view, CursorKey key) {
  if (isTableCell(view.cursorCell)) return fromTableCell(view, key);
  const bool arrowKey =
      key == CursorKey::up || key == CursorKey::down || key == CursorKey::left || key == CursorKey::right;
  switch (view.cursorCell) {
    case exitCell:
      if (key == CursorKey::down) {
        view.cursorCell = helpCell;
      } else if (arrowKey) {
        // Left, right and the remaining vertical arrow all enter the table here; the page, home
        // and end keys do nothing on this cell.
        view.cursorCell = remarkOfFirstRow;
      }
      break;
    case helpCell:
      if (key == CursorKey::up) {
        view.cursorCell = exitCell;
      } else if (arrowKey) {
        view.cursorCell = remarkOfFirstRow;
      }
      break;
    case compareHeaderCell:
      switch (key) {
        // Up from the compare column's first row comes to this header, and a further up scrolls
        // the table while the cursor stays.
        case CursorKey::up: scrollUp(view); break;
        case CursorKey::down: view.cursorCell = compareOfFirstRow; break;
        case CursorKey::left: view.cursorCell = playOfFirstRow; break;
        case CursorKey::right: view.cursorCell = remarkOfFirstRow; break;
        case CursorKey::end:
          // The shared rule takes the column from the cursor, so the cursor has to be on a cell of
          // the compare column first.
          view.cursorCell = tableCell(TableColumn::compare, lastRow);
          view = fromTableCell(view, CursorKey::end);
          break;
        case CursorKey::pageUp:
        case CursorKey::pageDown:
        case CursorKey::home: break;
      }
      break;
    default: break;  // the cursor never stands anywhere else
  }
  return view;
}

// Unlike the up key, a click on row 0 of the compare column scrolls and does not go to the header.
// With the cursor outside the table it scrolls too.
TableView clickArrowUp(TableView view) {
  if (isTableCell(view.cursorCell) && cellRow(view.cursorCell) != 0) {
    --view.cursorCell;
  } else {
    scrollUp(view);
  }
  return view;
}

TableView clickArrowDown(TableView view) {
  if (isTableCell(view.cursorCell) && cellRow(view.cursorCell) != lastRow) {
    ++view.cursorCell;
  } else {
    scrollDown(view);
  }
  return view;
}

TableView clickScrollBar(TableView view, uint8_t position) {
  // A position beyond the list of tops leaves the view unchanged; the cursor keeps its cell in
  // either case.
  if (position < scrollBarTops.size()) view.tableTop = scrollBarTops[position];
  return view;
}

}  // namespace control
