/*
 * Passes pointer calls to the mouse driver through mouseOf, which yields null when mousePresent is
 * 0 or no driver is linked, so one test before each call covers both cases.
 */
#include "screen/pointer.hpp"

#include "platform/bios/mouse_driver.hpp"

namespace screen {

namespace {
platform::MouseDriver* mouseOf(const ScreenState& screen) {
  return screen.mousePresent != 0 ? screen.devices.mouse : nullptr;
}
}  // namespace

void hidePointer(const ScreenState& screen) {
  if (platform::MouseDriver* mouse = mouseOf(screen)) mouse->hidePointer();
}

void showPointer(const ScreenState& screen) {
  if (platform::MouseDriver* mouse = mouseOf(screen)) mouse->showPointer();
}

void placePointer(const ScreenState& screen) {
  if (platform::MouseDriver* mouse = mouseOf(screen)) mouse->setPosition(managerPointerX, managerPointerY);
}

}  // namespace screen
