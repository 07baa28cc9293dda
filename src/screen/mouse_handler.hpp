#pragma once
// The mouse driver's event handler for pointer moves and left presses, on every screen: it ends a wait for a
// click, keeps the pointer out of the live input trace, and turns clicks on the pattern manager's zones into
// events in `pendingEvent` or into the answer of the Yes/No question.

#include <cstdint>

#include "screen/screen_state.hpp"

namespace screen {

// The pointer is never left in x 0..488, y 0..276 (the trace and its frame, drawn without hiding it).
constexpr uint16_t exclusionRight = 488;
constexpr uint16_t exclusionBottom = 276;

// What the handler writes beyond the screen's own state: the event word that the capture interrupt also
// writes, and the signal source of the run settings. Both must outlive the installed handler.
struct MouseLinks {
  uint16_t* pendingEvent = nullptr;
  uint8_t* signalSource = nullptr;
};

// One call of the driver: the conditions that occurred (pointer moved 1, left pressed 2) and the position.
// Runs at interrupt time and touches only waitingForClick, bits 2 and 3 of boxFlags, the signal source, the
// event word and the pointer position.
void mouseEvent(ScreenState& screen, const MouseLinks& links, uint16_t mask, int16_t x, int16_t y);

// With a mouse present: the handler for pointer moved and left pressed (event mask 3); and its removal, the
// event mask set to 0. The handler is a closure over `screen`, which must stay where it is until removed.
void installMouseHandler(ScreenState& screen, const MouseLinks& links);
void removeMouseHandler(const ScreenState& screen);

}  // namespace screen
