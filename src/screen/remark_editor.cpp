#include "screen/remark_editor.hpp"

#include <algorithm>
#include <array>

#include "platform/bios/bios.hpp"
#include "platform/machine/machine.hpp"
#include "platform/video/video_bios.hpp"
#include "screen/colours.hpp"
#include "screen/graphics_text.hpp"
#include "screen/keyboard.hpp"
#include "screen/pointer.hpp"
#include "screen/text_output.hpp"

namespace screen {
namespace {

constexpr uint8_t characterEnter = 13;
constexpr uint8_t firstTypedCharacter = 32;

// Blanks the last character on the screen and leaves the text cursor on it.
constexpr std::array<uint8_t, 3> rubOut{characterBackspace, ' ', characterBackspace};

// Step 5 of the editing: waits for a key or for the click that ends the editing; the key is taken with the
// rest of the buffer dropped. Nothing when a click ended the wait.
std::optional<Key> waitForEditorKey(const ScreenState& screen) {
  for (;;) {
    if (screen.waitingForClick == 0) return std::nullopt;
    if (const std::optional<Key> key = readKey(screen)) return key;
    screen.devices.machine->inputWanted();
    screen.devices.machine->idle();
  }
}

}  // namespace

RemarkKeyEffect applyRemarkKey(uint16_t key, KeyboardMode& mode, RemarkRef remark) {
  const Key pressed = keyOfWord(key);
  if (pressed.character == 0) {
    if (pressed.scanCode != scan_code::f9) return RemarkKeyEffect::ignored;
    mode = toggledMode(mode);
    return RemarkKeyEffect::modeToggled;
  }
  if (pressed.character >= firstTypedCharacter) {
    // The catalogue never holds a length above 32 (it cuts foreign ones); the test stays safe regardless.
    if (remark.length >= remarkCharacters) return RemarkKeyEffect::ignored;
    remark.text[remark.length] = typedByte(mode, pressed.character);
    ++remark.length;
    return RemarkKeyEffect::typed;
  }
  if (pressed.character == characterEnter) {
    return pressed.scanCode == scan_code::enter ? RemarkKeyEffect::finished : RemarkKeyEffect::ignored;
  }
  if (pressed.scanCode == scan_code::backspace) {
    if (remark.length == 0) return RemarkKeyEffect::ignored;
    // Of a length above 32 (never one the catalogue holds) the screen shows 32 characters: the last of them goes.
    remark.length = static_cast<uint8_t>(std::min<uint8_t>(remark.length, remarkCharacters) - 1);
    remark.text[remark.length] = 0;
    return RemarkKeyEffect::erased;
  }
  return RemarkKeyEffect::ignored;
}

void editRemark(ScreenState& screen, KeyboardMode& mode, uint8_t tableRow, RemarkRef remark,
                const RemarkEditorLinks& links) {
  hidePointer(screen);
  showKeyboardMode(screen, mode);
  screen.devices.video->setCursor(
      platform::CursorPosition{static_cast<uint8_t>(remarkFirstRow + tableRow), remarkColumn});
  const uint8_t shownLength = remark.length < remarkCharacters ? remark.length : remarkCharacters;
  teletypeText(screen, std::span<const uint8_t>(remark.text).first(shownLength));
  screen.waitingForClick = 1;

  bool cursorDrawn = false;
  for (bool editing = true; editing;) {
    if (!cursorDrawn) {
      drawXorBlock(screen);
      cursorDrawn = true;
    }
    const std::optional<Key> key = waitForEditorKey(screen);
    if (!key) break;  // a left click anywhere ends the editing like Enter
    switch (applyRemarkKey(wordOfKey(*key), mode, remark)) {
      case RemarkKeyEffect::ignored: break;
      case RemarkKeyEffect::modeToggled: showKeyboardMode(screen, mode); break;
      case RemarkKeyEffect::typed:
        drawXorBlock(screen);
        cursorDrawn = false;
        teletypeChar(screen, remark.text[remark.length - 1], TeletypeColour::yellow);
        break;
      case RemarkKeyEffect::erased:
        drawXorBlock(screen);
        cursorDrawn = false;
        teletypeText(screen, rubOut);
        break;
      case RemarkKeyEffect::finished: editing = false; break;
    }
  }

  screen.waitingForClick = 0;
  drawXorBlock(screen);
  writeText(screen, keyboardModeRow, keyboardModeColumn, colourGrey, "            ");
  links.commitRemark();
  showPointer(screen);
  links.drawPatternTable();
}

}  // namespace screen
