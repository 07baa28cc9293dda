#pragma once
// Comparison mode: the marked patterns prepared, the screen drawn, the capture and the performance timer
// started, then one turn of the loop per block (24 a second) until Esc, an Auto-Exit or a file error. Keys
// are looked at once per block; the loop never waits for a key.

#include "matching/comparison_state.hpp"

namespace matching {

// The whole of comparison mode, from the marked patterns of the catalogue: refusedPattern when a pattern was
// not acceptable (its message shown and a key taken; marks unchanged, nothing logged), escape after Esc (the
// card paused, the timer back, the Finish entry written). The Auto-Exit and file errors end the program.
ComparisonExit runComparison(ComparisonContext& context);

// The pieces, in their order.
// Everything up to the arrival of the first block and the stored start time; false when a pattern was
// refused.
bool startComparison(ComparisonContext& context);
// The correlation of the newest block, then each channel's level handled in channel order.
void processBlock(ComparisonContext& context);
// One turn of the loop, its wait for the next block included; false when Esc asks to leave (before the wait).
bool comparisonTurn(ComparisonContext& context);
// Esc: the card paused, the timer restored, interrupts enabled, the Finish entry.
void leaveComparison(ComparisonContext& context);

// For the program's break handler (a close request from the host): while a run's table is open, its Finish
// entry, so that the log is whole whatever ends the program. A failing write ends through the file error exit.
void writeFinishIfComparing(ComparisonContext& context);

}  // namespace matching
