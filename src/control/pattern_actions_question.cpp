#include "control/pattern_actions_question.hpp"

namespace control {
namespace {

constexpr uint8_t scanLeft = 0x4B;
constexpr uint8_t scanRight = 0x4D;
constexpr uint8_t characterEnter = 13;
constexpr uint8_t characterEsc = 27;

QuestionStep flipFocus(uint8_t& boxFlags) {
  boxFlags = static_cast<uint8_t>(boxFlags ^ (boxFocusYes | boxFocusNo));
  return QuestionStep{std::nullopt, true};
}

}  // namespace

QuestionStep questionClick(uint8_t& boxFlags) {
  if (focusOnYes(boxFlags) && (boxFlags & boxYesClicked) != 0) return QuestionStep{Answer::yes, false};
  if (!focusOnYes(boxFlags) && (boxFlags & boxNoClicked) != 0) return QuestionStep{Answer::no, false};
  boxFlags = static_cast<uint8_t>(boxFlags & ~(boxYesClicked | boxNoClicked));
  return flipFocus(boxFlags);
}

QuestionStep questionKey(uint8_t& boxFlags, uint16_t key) {
  const auto character = static_cast<uint8_t>(key & 0xFF);
  const auto scanCode = static_cast<uint8_t>(key >> 8);
  // A key without a character is told by its scan code.
  if (character == 0 && (scanCode == scanLeft || scanCode == scanRight)) {
    return flipFocus(boxFlags);
  }
  switch (character) {
    case characterEsc:
    case 'n':
    case 'N': return QuestionStep{Answer::no, false};
    case 'y':
    case 'Y': return QuestionStep{Answer::yes, false};
    case characterEnter: return QuestionStep{focusOnYes(boxFlags) ? Answer::yes : Answer::no, false};
    default: return QuestionStep{};
  }
}

}  // namespace control
