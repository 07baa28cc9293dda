#pragma once
// The performance test: how much of real time the main work of one block takes (smoothing, slope coding and
// the correlation, without the display) for 1..12 compared patterns, at the current pattern length. Each
// entry is one block, measured once.

#include <array>
#include <cstdint>
#include <string_view>

#include "control/performance_table.hpp"
#include "control/program.hpp"

namespace control {

// Fills the PerformanceTable row of the current durationBlocks: without MMX only the entry for one pattern
// (the plain correlation), entries 2..12 set to 0; with MMX all twelve (the multi-channel correlation).
// Timer channel 0 runs in mode 2 meanwhile and is put back. The history, the first mask, the bit-count table
// and the pseudo-random state change; comparison mode fills them again before use.
void measurePerformance(Program& program);

// measurePerformance for 48, 60 and 72 blocks in turn; the user's length is put back.
void measureAllLengths(Program& program);

// The figures of three reference processors, shown beside this computer's.
struct ReferenceProcessor {
  std::string_view name;
  // By row of the table (2.0, 2.5, 3.0 s); 0 where the processor has no figure.
  std::array<PerformanceRow, 3> rows;
};
struct ReferenceTable {
  ReferenceProcessor pentium;
  ReferenceProcessor duron;
  ReferenceProcessor athlon;
};
extern const ReferenceTable referenceTable;

}  // namespace control
