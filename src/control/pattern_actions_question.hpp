#pragma once
// The Yes/No question of the pattern manager: a box of two buttons under the question, answered with the
// keys or the mouse. Its state is `boxFlags` (bits in screen/manager_zones.hpp), shared with the mouse
// handler, which while the question is open reports clicks on the two buttons only, as click bits.

#include <cstdint>
#include <optional>

#include "control/program.hpp"
#include "screen/manager_zones.hpp"

namespace control {

enum class Answer : uint8_t { yes, no };

// What a click or a key did to the open question: an answer, or whether the box must be drawn again with the
// focus moved.
struct QuestionStep {
  std::optional<Answer> answer;
  bool focusMoved = false;
};

inline bool focusOnYes(uint8_t boxFlags) { return (boxFlags & screen::box_flags::focusYes) != 0; }

// A click on the focused button answers with it; a click on the other one moves the focus there (both click
// bits are cleared, so only a second click answers).
QuestionStep questionClick(uint8_t& boxFlags);
// Left or Right moves the focus; Esc and n/N answer No, y/Y answer Yes, Enter answers with the focused button;
// every other key is ignored.
QuestionStep questionKey(uint8_t& boxFlags, uint16_t key);

// Shows the box at rows 45..47 from column 53 with the focus on Yes and waits for the answer. The caller has
// written the question and blanks it afterwards. Keys the capture interrupt stored meanwhile are dropped.
Answer askYesNo(Program& program);

}  // namespace control
