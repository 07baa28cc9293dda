#pragma once
// The event word `pendingEvent` as the mouse handler leaves it. Clicks on most zones are keys (their
// character byte); three clicks have no key: a table cell other than the cursor's (the cursor moves there),
// the scroll bar and the scroll arrows. Those carry a code 1..3 in the low byte and a parameter in the high
// byte, and bit 15 set. A key word has the scan code in its high byte, and the PC keyboard gives the
// characters 1, 2 and 3 only with the scan codes 1Eh, 30h and 2Eh (Ctrl+A, Ctrl+B, Ctrl+C) or 0 (Alt and
// the keypad), never with bit 7 of the scan code set; the parameters are 0..72, which leave bit 15 free.
// So a word is a mouse-only event exactly when bit 15 is set and the low byte is 1, 2 or 3, and the pattern
// manager never takes one of those keys for a click.

#include <cstdint>
#include <optional>

namespace screen {

constexpr uint16_t mouseEventMark = 0x8000;

namespace mouse_code {
constexpr uint8_t moveCursor = 1;   // parameter: the zone clicked, 0..62
constexpr uint8_t scrollBar = 2;    // parameter: the bar position, 0..11
constexpr uint8_t scrollArrow = 3;  // parameter: the arrow's zone, 71 or 72
}  // namespace mouse_code

struct MouseOnlyEvent {
  uint8_t code = 0;
  uint8_t parameter = 0;
  friend bool operator==(const MouseOnlyEvent&, const MouseOnlyEvent&) = default;
};

constexpr uint16_t makeMouseOnlyEvent(uint8_t code, uint8_t parameter) {
  return static_cast<uint16_t>(mouseEventMark | (static_cast<uint16_t>(parameter) << 8) | code);
}

// The mouse-only event the word holds, or nothing when it is a key (or empty).
constexpr std::optional<MouseOnlyEvent> mouseOnlyEvent(uint16_t event) {
  const auto code = static_cast<uint8_t>(event & 0xFF);
  if ((event & mouseEventMark) == 0 || code < mouse_code::moveCursor || code > mouse_code::scrollArrow) {
    return std::nullopt;
  }
  return MouseOnlyEvent{code, static_cast<uint8_t>((event >> 8) & 0x7F)};
}

}  // namespace screen
