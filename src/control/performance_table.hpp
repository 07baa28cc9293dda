#pragma once
// The performance figures: percent of real time that the work of one block needs, for 1..12 compared
// patterns at each of the three pattern lengths. Start-up measures all three lengths; the manager shows the
// figure for the marked patterns, comparison mode decides on vertical synchronisation by it, and the
// performance screen shows a whole row beside the reference processors.

#include <array>
#include <cstdint>

namespace control {

inline constexpr std::size_t performanceColumns = 12;
using PerformanceRow = std::array<uint16_t, performanceColumns>;  // entry k-1: the figure for k patterns

struct PerformanceTable {
  // Rows by durationBlocks: 48 (2.0 s), 60 (2.5 s), anything else (72, 3.0 s). All 0 at program start.
  std::array<PerformanceRow, 3> rows{};
};

// The row index of a pattern length: 48 and 60 have their own rows, every other value the 3.0 s row.
constexpr std::size_t performanceRowIndex(uint16_t durationBlocks) {
  return durationBlocks == 48 ? 0 : durationBlocks == 60 ? 1 : 2;
}

inline PerformanceRow& performanceRow(PerformanceTable& table, uint16_t durationBlocks) {
  return table.rows[performanceRowIndex(durationBlocks)];
}
inline const PerformanceRow& performanceRow(const PerformanceTable& table, uint16_t durationBlocks) {
  return table.rows[performanceRowIndex(durationBlocks)];
}

// The figure for `patterns` (1..12) compared patterns at a length; 0 outside 1..12.
inline uint16_t performanceFigure(const PerformanceTable& table, uint16_t durationBlocks, uint8_t patterns) {
  if (patterns < 1 || patterns > performanceColumns) return 0;
  return performanceRow(table, durationBlocks)[patterns - 1];
}

}  // namespace control
