#pragma once
// The host's keys as a PC keyboard BIOS puts them in its buffer (INT 16h functions 00h and 01h): a scan code
// of the US keyboard's key and a character, with Shift, Ctrl and Alt as the BIOS's translation tables give
// them.
//
// SDL reports a key press first and the text it types after it. Keys whose meaning does not depend on the
// layout (Enter, Esc, the F-keys, the cursor keys, and every key with Ctrl or the left Alt) become a pair at
// the press. Keys that type a character wait for the text, so a French or Russian layout types its own
// letters: the character is the text in CP866 (when CP866 has it), the scan code that of the key pressed.
// Repeats of a held key come as further presses and texts, as the keyboard's typematic repeat would.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/host/pc_keys.hpp"

namespace platform {

// The PC scan code (set 1, as the BIOS reports it) of the key at an SDL scancode (SDL_Scancode); 0 for keys
// a PC keyboard does not have.
uint8_t pcScanCode(int sdlScancode);

class SdlKeyboard {
 public:
  // A key press (SDL_KEYDOWN's scancode and KMOD_ mask): the pair it gives at once, if any.
  std::optional<PcKey> keyPressed(int sdlScancode, uint16_t modifiers);
  // Text typed (UTF-8): one pair for every character that CP866 has, in order.
  std::vector<PcKey> textTyped(std::string_view utf8);

 private:
  uint8_t pendingScanCode_ = 0;  // the key whose text is expected next
  bool textAnswered_ = false;    // the last press gave its pair itself: the text it may type is not a key
};

}  // namespace platform
