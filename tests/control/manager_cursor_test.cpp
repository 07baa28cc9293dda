/*
 * Checks the rules by which keys, scroll arrows and the scroll bar move the manager's view, a pair
 * of the first pattern shown and the cell under the cursor. Each function under test takes a view
 * and returns the new one, so the cases need no screen or program and can run in any order. A
 * table of single moves covers the edges, short sequences cover repeated paging, and a sweep over
 * all views and keys guards the ranges.
 */
#include "control/manager_cursor.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace control {

// Found by argument-dependent lookup, so gtest prints views in its messages.
inline std::ostream& operator<<(std::ostream& out, const TableView& view) {
  // Converted to int because a stream prints a uint8_t as a character, not as a number.
  return out << "{tableTop " << int(view.tableTop) << ", cell " << int(view.cursorCell) << "}";
}

namespace {

// One move: pressing `key` in view `from` must give `to`. The name ends up in the test's name, so
// it must be unique and hold no blanks or punctuation.
struct CursorCase {
  std::string name;
  TableView from;
  CursorKey key;
  TableView to;
};

class CursorRules : public testing::TestWithParam<CursorCase> {};

TEST_P(CursorRules, MoveAsTheTableSays) {
  const CursorCase& c = GetParam();
  EXPECT_EQ(moveCursor(c.from, c.key), c.to) << "from " << c.from;
}

// Short names for the cells of four columns, so that the table below reads as column and row. Rows
// count from 0 to 11 on the screen and are not pattern numbers.
constexpr uint8_t record(uint8_t row) { return tableCell(TableColumn::record, row); }
constexpr uint8_t erase(uint8_t row) { return tableCell(TableColumn::erase, row); }
constexpr uint8_t compare(uint8_t row) { return tableCell(TableColumn::compare, row); }
constexpr uint8_t remark(uint8_t row) { return tableCell(TableColumn::remark, row); }

using K = CursorKey;

// Paging moves the table by its 12 rows and stops at the ends, with the cursor's cell kept: 100
// goes to 88 and 231 to 243. The pairs of neighbouring tops test where the stop sets in: 13 - 12
// is exactly 1, while 12 - 12 = 0 has to be raised to 1. If the table is already at its end, the
// cursor goes to row 0 or row 11 of its column instead. On the COMPARE header only End leaves the
// cell; Home and PgUp do nothing there.
INSTANTIATE_TEST_SUITE_P(
    FromEachPlace, CursorRules,
    testing::Values(
        // EXIT and HELP: the arrows lead into the table's REMARK column or between the two; paging is ignored.
        CursorCase{"ExitUp", {50, exitCell}, K::up, {50, remark(0)}},
        CursorCase{"ExitDown", {50, exitCell}, K::down, {50, helpCell}},
        CursorCase{"ExitLeft", {50, exitCell}, K::left, {50, remark(0)}},
        CursorCase{"ExitRight", {50, exitCell}, K::right, {50, remark(0)}},
        CursorCase{"ExitPgUp", {50, exitCell}, K::pageUp, {50, exitCell}},
        CursorCase{"ExitEnd", {50, exitCell}, K::end, {50, exitCell}},
        CursorCase{"HelpUp", {50, helpCell}, K::up, {50, exitCell}},
        CursorCase{"HelpDown", {50, helpCell}, K::down, {50, remark(0)}},
        CursorCase{"HelpLeft", {50, helpCell}, K::left, {50, remark(0)}},
        CursorCase{"HelpHome", {50, helpCell}, K::home, {50, helpCell}},
        CursorCase{"HelpPgDn", {50, helpCell}, K::pageDown, {50, helpCell}},
        // The COMPARE header.
        CursorCase{"HeaderUpScrolls", {50, compareHeaderCell}, K::up, {49, compareHeaderCell}},
        CursorCase{"HeaderUpAtTop", {1, compareHeaderCell}, K::up, {1, compareHeaderCell}},
        CursorCase{"HeaderDown", {50, compareHeaderCell}, K::down, {50, compare(0)}},
        CursorCase{"HeaderLeft", {50, compareHeaderCell}, K::left, {50, tableCell(TableColumn::play, 0)}},
        CursorCase{"HeaderRight", {50, compareHeaderCell}, K::right, {50, remark(0)}},
        CursorCase{"HeaderPgUp", {50, compareHeaderCell}, K::pageUp, {50, compareHeaderCell}},
        CursorCase{"HeaderHome", {50, compareHeaderCell}, K::home, {50, compareHeaderCell}},
        CursorCase{"HeaderEnd", {50, compareHeaderCell}, K::end, {lastTableTop, compare(11)}},
        // Table cells: up and down.
        CursorCase{"RecordRow0UpAtTop", {1, record(0)}, K::up, {1, record(0)}},
        CursorCase{"RecordRow0UpScrolls", {9, record(0)}, K::up, {8, record(0)}},
        CursorCase{"CompareRow0UpToHeader", {1, compare(0)}, K::up, {1, compareHeaderCell}},
        CursorCase{"UpOneRow", {9, erase(5)}, K::up, {9, erase(4)}},
        CursorCase{"DownOneRow", {9, erase(5)}, K::down, {9, erase(6)}},
        CursorCase{"Row11DownScrolls", {9, remark(11)}, K::down, {10, remark(11)}},
        CursorCase{"Row11DownAtEnd", {lastTableTop, remark(11)}, K::down, {lastTableTop, remark(11)}},
        // Table cells: left and right wrap within the row.
        CursorCase{"RecordLeftToRemark", {9, record(3)}, K::left, {9, remark(3)}},
        CursorCase{"RemarkRightToRecord", {9, remark(3)}, K::right, {9, record(3)}},
        CursorCase{"EraseLeft", {9, erase(7)}, K::left, {9, record(7)}},
        CursorCase{"CompareRight", {9, compare(7)}, K::right, {9, remark(7)}},
        // Paging.
        CursorCase{"PgUpAtTopMovesCursor", {1, erase(7)}, K::pageUp, {1, erase(0)}},
        CursorCase{"PgUpNearTop", {5, erase(7)}, K::pageUp, {1, erase(7)}},
        CursorCase{"PgUpAt12", {12, erase(7)}, K::pageUp, {1, erase(7)}},
        CursorCase{"PgUpAt13", {13, erase(7)}, K::pageUp, {1, erase(7)}},
        CursorCase{"PgUpAt100", {100, erase(7)}, K::pageUp, {88, erase(7)}},
        CursorCase{"PgDnAtEndMovesCursor", {lastTableTop, erase(2)}, K::pageDown, {lastTableTop, erase(11)}},
        CursorCase{"PgDnNearEnd", {240, erase(2)}, K::pageDown, {lastTableTop, erase(2)}},
        CursorCase{"PgDnAt232", {232, erase(2)}, K::pageDown, {lastTableTop, erase(2)}},
        CursorCase{"PgDnAt231", {231, erase(2)}, K::pageDown, {243, erase(2)}},
        CursorCase{"PgDnAt1", {1, erase(2)}, K::pageDown, {13, erase(2)}},
        CursorCase{"Home", {100, compare(9)}, K::home, {1, compare(0)}},
        CursorCase{"End", {100, record(3)}, K::end, {lastTableTop, record(11)}}),
    [](const testing::TestParamInfo<CursorCase>& info) { return info.param.name; });

// The first press brings the table to its end even when less than a page is left (5 - 12 is held
// at 1) and leaves the cursor in row 6; only the second press, with the table unable to move,
// takes the cursor to the edge row. A plain TEST keeps its own suite name, since the parameterised
// cases run under FromEachPlace/CursorRules.
TEST(CursorRules, SecondPagingKeyMovesTheCursorOnceTheTableStops) {
  TableView view{5, remark(6)};
  view = moveCursor(view, CursorKey::pageUp);
  EXPECT_EQ(view, (TableView{1, remark(6)}));
  view = moveCursor(view, CursorKey::pageUp);
  EXPECT_EQ(view, (TableView{1, remark(0)}));

  view = TableView{240, remark(6)};
  view = moveCursor(view, CursorKey::pageDown);
  EXPECT_EQ(view, (TableView{lastTableTop, remark(6)}));
  view = moveCursor(view, CursorKey::pageDown);
  EXPECT_EQ(view, (TableView{lastTableTop, remark(11)}));
}

// With 12 rows on the screen, the last top that stays within 255 patterns is 244, as 244 + 11 =
// 255.
TEST(CursorRules, TheTableNeverShowsPastPattern255) {
  // Every key from every place the cursor may stand keeps the table and the cursor in range.
  for (int top = firstTableTop; top <= lastTableTop; ++top) {
    for (int cell = 0; cell <= helpCell; ++cell) {
      // Relies on `end` being the last enumerator of CursorKey; a key added after it would not be
      // swept.
      for (int key = 0; key <= static_cast<int>(CursorKey::end); ++key) {
        const TableView to =
            moveCursor(TableView{static_cast<uint8_t>(top), static_cast<uint8_t>(cell)}, static_cast<CursorKey>(key));
        ASSERT_GE(to.tableTop, firstTableTop);
        // Also catches a subtraction that wraps in a byte: 5 - 12 would come out as 249, above the
        // last top.
        ASSERT_LE(to.tableTop, lastTableTop);
        // The lower bound needs no check, because the cell is unsigned and 0 is a valid cell.
        ASSERT_LE(to.cursorCell, helpCell);
      }
    }
  }
}

// An arrow click first moves the cursor by a row and scrolls by one pattern only when the cursor
// is in the edge row or outside the table rows. At either end of the list nothing changes.
TEST(ScrollArrows, MoveTheCursorInsideTheTableElseScroll) {
  EXPECT_EQ(clickArrowUp({50, erase(4)}), (TableView{50, erase(3)}));
  EXPECT_EQ(clickArrowUp({50, erase(0)}), (TableView{49, erase(0)}));
  EXPECT_EQ(clickArrowUp({1, erase(0)}), (TableView{1, erase(0)}));
  EXPECT_EQ(clickArrowUp({50, helpCell}), (TableView{49, helpCell}));
  EXPECT_EQ(clickArrowDown({50, erase(4)}), (TableView{50, erase(5)}));
  EXPECT_EQ(clickArrowDown({50, erase(11)}), (TableView{51, erase(11)}));
  EXPECT_EQ(clickArrowDown({lastTableTop, erase(11)}), (TableView{lastTableTop, erase(11)}));
  // Differs from the Down key, which leads from the header into row 0 without scrolling.
  EXPECT_EQ(clickArrowDown({50, compareHeaderCell}), (TableView{51, compareHeaderCell}));
}

// Setting the table from a bar position and asking for the mark must give the same position back,
// for all 12 positions, and the cursor's cell must not change.
TEST(ScrollBar, PositionsSetTheTableAndTheMarkFollows) {
  for (uint8_t position = 0; position < 12; ++position) {
    const TableView view = clickScrollBar({100, remark(5)}, position);
    EXPECT_EQ(view.cursorCell, remark(5));
    EXPECT_EQ(scrollBarMark(view.tableTop), position) << "position " << int(position);
  }
  EXPECT_EQ(clickScrollBar({100, 0}, 0).tableTop, 1);
  // The lowest position leads to 235, not to the last top. The mark is 11 for both, so several
  // tops share one mark and a mark cannot be turned back into the top it came from.
  EXPECT_EQ(clickScrollBar({100, 0}, 11).tableTop, 235);
  EXPECT_EQ(scrollBarMark(lastTableTop), 11);
}

}  // namespace
}  // namespace control
