#include "screen/mouse_handler.hpp"

#include <optional>

#include "platform/bios/mouse_driver.hpp"
#include "screen/manager_zones.hpp"
#include "screen/mouse_events.hpp"

namespace screen {

namespace {

constexpr uint16_t handledConditions = platform::mouse_event::moved | platform::mouse_event::leftPressed;
constexpr uint8_t characterEnter = 13;

// The signal source values of the run settings (Line-In 0, CD 1, Microphone 2). A source button sets the one
// before its own, and the "S" event that follows moves it one step on, onto the button's source.
constexpr uint8_t sourceBeforeLineIn = 2;
constexpr uint8_t sourceBeforeCd = 0;
constexpr uint8_t sourceBeforeMicrophone = 1;

// A key-like click stores only the character byte of the event word; the high byte keeps whatever it held
// (normally 0, after a take or a capture start; the scan code or parameter of an event not yet taken).
void storeKeyLikeEvent(const MouseLinks& links, uint8_t character) {
  if (links.pendingEvent == nullptr) return;
  *links.pendingEvent = static_cast<uint16_t>((*links.pendingEvent & 0xFF00) | character);
}

void storeMouseOnlyEvent(const MouseLinks& links, uint8_t code, uint8_t parameter) {
  if (links.pendingEvent == nullptr) return;
  *links.pendingEvent = makeMouseOnlyEvent(code, parameter);
}

void selectSourceThenS(const MouseLinks& links, uint8_t sourceBefore) {
  if (links.signalSource != nullptr) *links.signalSource = sourceBefore;
  storeKeyLikeEvent(links, 'S');
}

// Pushes the pointer out of the exclusion rectangle across the nearer of its right and bottom edges; a tie
// goes to the bottom edge.
void pushPointerOut(const ScreenState& screen, uint16_t x, uint16_t y) {
  if (screen.devices.mouse == nullptr) return;
  if (exclusionRight - x >= exclusionBottom - y) {
    screen.devices.mouse->setPosition(static_cast<int16_t>(x), static_cast<int16_t>(exclusionBottom + 1));
  } else {
    screen.devices.mouse->setPosition(static_cast<int16_t>(exclusionRight + 1), static_cast<int16_t>(y));
  }
}

void reportZone(const ScreenState& screen, const MouseLinks& links, uint8_t clicked) {
  if (clicked <= zone::lastCursorZone) {
    if (clicked == screen.cursorCell) {
      storeKeyLikeEvent(links, characterEnter);
    } else {
      storeMouseOnlyEvent(links, mouse_code::moveCursor, clicked);
    }
    return;
  }
  if (clicked >= zone::firstScrollBar && clicked < zone::firstScrollBar + zone::tableRows) {
    storeMouseOnlyEvent(links, mouse_code::scrollBar, static_cast<uint8_t>(clicked - zone::firstScrollBar));
    return;
  }
  switch (clicked) {
    case zone::signalLine:
    case zone::sourceLine:
      storeKeyLikeEvent(links, 'S');
      break;
    case zone::lineIn:
      selectSourceThenS(links, sourceBeforeLineIn);
      break;
    case zone::cd:
      selectSourceThenS(links, sourceBeforeCd);
      break;
    case zone::microphone:
      selectSourceThenS(links, sourceBeforeMicrophone);
      break;
    case zone::inputVolumeUp:
      storeKeyLikeEvent(links, '>');
      break;
    case zone::inputVolumeDown:
      storeKeyLikeEvent(links, '<');
      break;
    case zone::performanceLine:
      storeKeyLikeEvent(links, 'p');
      break;
    case zone::scrollUp:
    case zone::scrollDown:
      storeMouseOnlyEvent(links, mouse_code::scrollArrow, clicked);
      break;
    case zone::outputVolumeUp:
      storeKeyLikeEvent(links, ']');
      break;
    case zone::outputVolumeDown:
      storeKeyLikeEvent(links, '[');
      break;
    case zone::lengthFirstLine:
    case zone::lengthThirdLine:
      storeKeyLikeEvent(links, 'L');
      break;
    default:  // Yes and No mean nothing while the question is closed
      break;
  }
}

}  // namespace

void mouseEvent(ScreenState& screen, const MouseLinks& links, uint16_t mask, int16_t x, int16_t y) {
  const bool leftPress = (mask & platform::mouse_event::leftPressed) != 0;
  if (screen.waitingForClick != 0 && leftPress) {
    screen.waitingForClick = 0;
    return;
  }
  // The driver reports positions on the screen, 0..639 and 0..479; as unsigned words, as the registers
  // carry them.
  const auto px = static_cast<uint16_t>(x);
  const auto py = static_cast<uint16_t>(y);
  if (px <= exclusionRight && py <= exclusionBottom) {
    pushPointerOut(screen, px, py);
    return;
  }
  if (!leftPress) return;
  const std::optional<uint8_t> clicked = zoneAt(px, py);
  if (!clicked) return;
  if ((screen.boxFlags & box_flags::open) != 0) {
    if (*clicked == zone::yes) screen.boxFlags = static_cast<uint8_t>(screen.boxFlags | box_flags::yesClicked);
    if (*clicked == zone::no) screen.boxFlags = static_cast<uint8_t>(screen.boxFlags | box_flags::noClicked);
    return;
  }
  reportZone(screen, links, *clicked);
}

void installMouseHandler(ScreenState& screen, const MouseLinks& links) {
  if (screen.mousePresent == 0 || screen.devices.mouse == nullptr) return;
  ScreenState* state = &screen;
  screen.devices.mouse->setEventHandler(handledConditions, [state, links](uint16_t mask, int16_t x, int16_t y) {
    mouseEvent(*state, links, mask, x, y);
  });
}

void removeMouseHandler(const ScreenState& screen) {
  if (screen.mousePresent == 0 || screen.devices.mouse == nullptr) return;
  screen.devices.mouse->setEventHandler(0, nullptr);
}

}  // namespace screen
