#pragma once
// The pattern manager screen's drawing: the static frame with its boxes and hot-key marks, the pattern table
// with its scroll bar and counts, and the fields of source, volumes, length and performance. Each field is
// drawn where the screen's grid puts it; every write paints whole cells, so a field is redrawn over itself.

#include <array>
#include <cstdint>

#include "control/program.hpp"

namespace control {

// The static screen, then the table, volumes, source, length and the cursor bar.
void drawManagerScreen(Program& program);
void drawStaticScreen(Program& program);

// The twelve rows from `tableTop` on, the scroll bar, the two counts, the COMPARE header and the performance
// figure for the marked patterns.
void drawPatternTable(Program& program);
// The same with the cursor bar taken off first and put back after, for redraws while the loop runs.
void redrawPatternTable(Program& program);

// Each applies the mixer settings first (source and volumes reach the card), then shows its values.
void showVolumes(Program& program);
void showSource(Program& program);
void showLength(Program& program);
// The figure for `markedPatterns` at the current length, or " ---" where none is measured.
void showPerformance(Program& program, uint16_t markedPatterns);

// A table cell's row and pattern: cells of 60 and beyond count as cell 59.
struct CellPattern {
  uint8_t row = 0;
  uint8_t patternNumber = 0;
  bool exists = false;
};
CellPattern cellToPattern(const Program& program, uint8_t cell);

// The texts that carry a pattern's number in three digits: its file name and the four messages.
struct PatternTexts {
  std::array<uint8_t, 20> fileName{};   // "patterns\pattXXX.wav"
  std::array<uint8_t, 25> playing{};    // "Pattern-XXX is PLAYING..."
  std::array<uint8_t, 26> recording{};  // "Pattern-XXX is RECORDING.."
  std::array<uint8_t, 30> replace{};    // "REPLACE Existing Pattern-XXX ?"
  std::array<uint8_t, 28> erase{};      // "ERASE Existing Pattern-XXX ?"
};
PatternTexts setPatternNumberTexts(uint8_t patternNumber);

}  // namespace control
