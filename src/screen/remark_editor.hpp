#pragma once
// The remark editor: a pattern's remark is typed in place, in its cell of the pattern table, in Latin or
// Russian letters, up to 32 characters. The remark in the catalogue changes with every accepted key, so the
// screen and the slot always agree; Enter or a left click anywhere ends the editing, which is then committed.
// There is no cancel: Esc is ignored like any key the editor does not use.

#include <cstdint>
#include <functional>
#include <span>

#include "screen/keyboard_mode.hpp"
#include "screen/screen_state.hpp"

namespace screen {

inline constexpr uint8_t remarkCharacters = 32;
// The REMARK cells of the table: row 31 + table row, from column 28.
inline constexpr uint8_t remarkFirstRow = 31;
inline constexpr uint8_t remarkColumn = 28;

// The remark as the catalogue holds it: the first `length` bytes of `text`, NUL after them.
struct RemarkRef {
  uint8_t& length;
  std::span<uint8_t, remarkCharacters> text;
};

// What one key did to the remark.
enum class RemarkKeyEffect : uint8_t {
  ignored,      // nothing changed
  modeToggled,  // F9: LAT <-> RUS
  typed,        // a character was added at the end
  erased,       // Backspace took the last character away
  finished,     // Enter (with its own scan code, not Ctrl+M)
};

// One key (scan code in the high byte, character in the low byte) applied to the remark.
RemarkKeyEffect applyRemarkKey(uint16_t key, KeyboardMode& mode, RemarkRef remark);

// What the editor hands back to the pattern manager when the editing ends: the commit of the remark into the
// pattern's file (which ends the program itself when the file fails), then the redraw of the pattern table.
struct RemarkEditorLinks {
  std::function<void()> commitRemark;
  std::function<void()> drawPatternTable;
};

// Edits the remark shown in table row `tableRow` (0..11) until Enter or a left click, then commits it and
// redraws the table. The mouse pointer is hidden meanwhile.
void editRemark(ScreenState& screen, KeyboardMode& mode, uint8_t tableRow, RemarkRef remark,
                const RemarkEditorLinks& links);

}  // namespace screen
