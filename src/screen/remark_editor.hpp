#pragma once
// The remark editor: a pattern's remark is typed in place, in its cell of the pattern table, in Latin or
// Russian letters, up to 32 characters. The remark in the catalogue changes with every accepted key, so the
// screen and the slot always agree; Enter or a left click anywhere ends the editing, which the caller then
// commits. There is no cancel: Esc is ignored like any key the editor does not use.

#include <cstdint>
#include <span>

#include "screen/keyboard_mode.hpp"

namespace screen {

inline constexpr uint8_t remarkCharacters = 32;
inline constexpr uint8_t keyboardModeRow = 45;
inline constexpr uint8_t keyboardModeColumn = 54;

// The remark as the catalogue holds it: the first `length` bytes of `text`, NUL after them.
struct RemarkRef {
  uint8_t& length;
  std::span<uint8_t, remarkCharacters> text;
};

// What one key did to the remark.
enum class RemarkKeyEffect : uint8_t {
  ignored,       // nothing changed
  modeToggled,   // F9: LAT <-> RUS
  typed,         // a character was added at the end
  erased,        // Backspace took the last character away
  finished,      // Enter (with its own scan code, not Ctrl+M)
};

// One key (scan code in the high byte, character in the low byte) applied to the remark.
RemarkKeyEffect applyRemarkKey(uint16_t key, KeyboardMode& mode, RemarkRef remark);

}  // namespace screen
