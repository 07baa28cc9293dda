#pragma once
// The mouse pointer through the driver's calls (INT 33h functions 1, 2 and 4). Hide and show count, so a
// show after a hide puts the pointer back as it was; without a mouse they do nothing.

#include <cstdint>

#include "screen/screen_state.hpp"

namespace screen {

// Where the pattern manager screen puts the pointer when it is built.
constexpr int16_t managerPointerX = 320;
constexpr int16_t managerPointerY = 350;

void hidePointer(const ScreenState& screen);
void showPointer(const ScreenState& screen);
void placePointer(const ScreenState& screen);

}  // namespace screen
