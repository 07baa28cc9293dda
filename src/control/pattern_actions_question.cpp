/*
 * Runs the Yes/No question as a loop over boxFlags, which holds the focus and the click bits. Each
 * turn takes a click or else a key, and questionClick or questionKey turns it into a QuestionStep:
 * an answer ends the loop, a moved focus redraws the box, and an empty step changes nothing. On
 * the way out the box is blanked and the flags are cleared.
 */
#include "control/pattern_actions_question.hpp"

#include "control/manager_text.hpp"
#include "platform/bios/bios.hpp"
#include "screen/cell_cursor.hpp"
#include "screen/colours.hpp"
#include "screen/keyboard.hpp"
#include "screen/text_output.hpp"

namespace control {
namespace {

using namespace screen::box_flags;

constexpr uint8_t characterEnter = 13;
constexpr uint8_t characterEsc = 27;
constexpr uint8_t boxRow = 45;
constexpr uint8_t boxColumn = 53;

constexpr auto boxTop = cp866(u8"┌─────┐ ┌────┐");
constexpr auto boxMiddle = cp866(u8"│ Yes │ │ No │");
constexpr auto boxBottom = cp866(u8"└─────┘ └────┘");
constexpr auto boxBlank = cp866(u8"              ");
static_assert(boxTop.size() == 14 && boxMiddle.size() == 14 && boxBottom.size() == 14 && boxBlank.size() == 14);

// The XOR swaps the two focus bits, which works only while exactly one is set; with both or
// neither, the focus would never move.
QuestionStep flipFocus(uint8_t& boxFlags) {
  boxFlags = static_cast<uint8_t>(boxFlags ^ (focusYes | focusNo));
  return QuestionStep{std::nullopt, true};
}

// The box, and the cursor bar over the focused button: the bar is the manager's cell cursor drawn on zone 85
// or 86 for the moment, then the table's cursor cell is put back.
void drawQuestionBox(Program& program) {
  // The whole box is written again before the bar is toggled, so the bar of the previous focus
  // does not stay behind.
  screen::ScreenState& state = program.screen;
  screen::writeText(state, boxRow, boxColumn, screen::colourLightRed, boxTop.view());
  screen::writeText(state, boxRow + 1, boxColumn, screen::colourLightRed, boxMiddle.view());
  screen::writeText(state, boxRow + 2, boxColumn, screen::colourLightRed, boxBottom.view());
  const uint8_t tableCursor = state.cursorCell;
  // cursorCell is borrowed only for the toggle. It must be put back, or the table would lose its
  // place.
  state.cursorCell = focusOnYes(state.boxFlags) ? screen::zone::yes : screen::zone::no;
  screen::toggleCellCursor(state);
  state.cursorCell = tableCursor;
}

}  // namespace

QuestionStep questionClick(uint8_t& boxFlags) {
  if (focusOnYes(boxFlags) && (boxFlags & yesClicked) != 0) return QuestionStep{Answer::yes, false};
  if (!focusOnYes(boxFlags) && (boxFlags & noClicked) != 0) return QuestionStep{Answer::no, false};
  // Clearing the bits keeps the loop from taking the same click twice. With the focus on Yes, a
  // first click on No moves the focus and a second one answers No.
  boxFlags = static_cast<uint8_t>(boxFlags & ~(yesClicked | noClicked));
  return flipFocus(boxFlags);
}

QuestionStep questionKey(uint8_t& boxFlags, uint16_t key) {
  const screen::Key pressed = screen::keyOfWord(key);
  // A key without a character is told by its scan code.
  if (pressed.character == 0 &&
      (pressed.scanCode == screen::scan_code::left || pressed.scanCode == screen::scan_code::right)) {
    return flipFocus(boxFlags);
  }
  switch (pressed.character) {
    case characterEsc:
    case 'n':
    case 'N': return QuestionStep{Answer::no, false};
    case 'y':
    case 'Y': return QuestionStep{Answer::yes, false};
    case characterEnter: return QuestionStep{focusOnYes(boxFlags) ? Answer::yes : Answer::no, false};
    // The empty step has no answer and no moved focus, so the loop just goes on.
    default: return QuestionStep{};
  }
}

Answer askYesNo(Program& program) {
  screen::ScreenState& state = program.screen;
  state.boxFlags = opening;
  drawQuestionBox(program);
  Answer answer = Answer::no;
  for (;;) {
    QuestionStep step;
    // Clicks are looked at before keys, so a waiting click is handled first.
    if ((state.boxFlags & (yesClicked | noClicked)) != 0) {
      step = questionClick(state.boxFlags);
    } else if (const std::optional<uint16_t> key = state.devices.bios->checkKeystroke()) {
      // The key is already held in a copy, so the flush can drop it from the buffer together with
      // any typed after it.
      screen::flushKeyboard(state);
      step = questionKey(state.boxFlags, *key);
    } else {
      state.devices.machine->inputWanted();
      state.devices.machine->idle();
      continue;
    }
    if (step.answer) {
      answer = *step.answer;
      break;
    }
    if (step.focusMoved) drawQuestionBox(program);
  }
  for (uint8_t line = 0; line < 3; ++line) {
    screen::writeText(state, static_cast<uint8_t>(boxRow + line), boxColumn, screen::colourGrey, boxBlank.view());
  }
  program.card.pendingEvent = 0;
  // With no flag left set, neither the focus nor an answering click carries over to the next
  // question.
  state.boxFlags = 0;
  screen::flushKeyboard(state);
  return answer;
}

}  // namespace control
