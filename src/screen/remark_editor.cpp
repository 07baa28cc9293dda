#include "screen/remark_editor.hpp"

namespace screen {
namespace {

constexpr uint8_t scanEnter = 0x1C;
constexpr uint8_t scanBackspace = 0x0E;
constexpr uint8_t scanF9 = 0x43;
constexpr uint8_t characterEnter = 13;
constexpr uint8_t firstTypedCharacter = 32;

}  // namespace

RemarkKeyEffect applyRemarkKey(uint16_t key, KeyboardMode& mode, RemarkRef remark) {
  const auto character = static_cast<uint8_t>(key & 0xFF);
  const auto scanCode = static_cast<uint8_t>(key >> 8);
  if (character == 0) {
    if (scanCode != scanF9) return RemarkKeyEffect::ignored;
    mode = toggledMode(mode);
    return RemarkKeyEffect::modeToggled;
  }
  if (character >= firstTypedCharacter) {
    // A stored length is never above 32 (the catalogue cuts foreign ones), but the test is kept safe anyway.
    if (remark.length >= remarkCharacters) return RemarkKeyEffect::ignored;
    remark.text[remark.length] = typedByte(mode, character);
    ++remark.length;
    return RemarkKeyEffect::typed;
  }
  if (character == characterEnter) {
    return scanCode == scanEnter ? RemarkKeyEffect::finished : RemarkKeyEffect::ignored;
  }
  if (scanCode == scanBackspace) {
    if (remark.length == 0) return RemarkKeyEffect::ignored;
    --remark.length;
    remark.text[remark.length] = 0;
    return RemarkKeyEffect::erased;
  }
  return RemarkKeyEffect::ignored;
}

}  // namespace screen
