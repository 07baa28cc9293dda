#pragma once
// The pattern manager's cursor bar: the zone under the keyboard cursor inverted in white. Drawing it a second
// time removes it, so it is drawn before and after every change of the cursor or of the cells under it.

#include "screen/screen_state.hpp"

namespace screen {

// Inverts the cells of zone `cursorCell`; the text cursor is left at the zone's first cell.
void toggleCellCursor(const ScreenState& screen);

}  // namespace screen
