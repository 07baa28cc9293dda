#pragma once
// What Enter on a table cell does to its pattern: record it (anew), play it, erase it, mark it for comparison
// or take the mark away. Each takes the pattern number of the cell and the texts that carry it.

#include <cstdint>

#include "control/manager_screen.hpp"
#include "control/next_screen.hpp"
#include "control/program.hpp"
#include "storage/pattern_catalogue.hpp"

namespace control {

// More marks than the comparison takes at once are refused; the limit of the message is 12 whatever the
// processor, since without MMX a new mark replaces the old one.
inline constexpr uint16_t markMessageLimit = 12;

enum class MarkChange : uint8_t { unmarked, marked, refused };

// The marking rule of the COMPARE cells for an existing pattern n: a marked pattern loses its mark; an
// unmarked one is marked unless 12 are, and without MMX the new mark replaces every other one.
MarkChange changeMark(storage::PatternCatalogue& catalogue, uint8_t patternNumber, bool hasMmx);

// 3.0 s from the selected source into the pattern's file (its remark kept, the creation stamp of now), its
// check files removed and its slot read again; the monitor is resumed after.
NextScreen recordPattern(Program& program, uint8_t patternNumber, const PatternTexts& texts);
// The first durationBlocks x 256 samples of the pattern with the live input muted; the monitor is resumed after
// (which cuts off what the bar has not waited for).
NextScreen playPattern(Program& program, const PatternTexts& texts);
// The file and its check files deleted, the slot read again (default remark, not marked). The monitor runs on.
void erasePattern(Program& program, uint8_t patternNumber, const PatternTexts& texts);
// The mark changed by changeMark and the table redrawn; a refused mark shows its message until a key or click.
void toggleMark(Program& program, uint8_t patternNumber);

}  // namespace control
