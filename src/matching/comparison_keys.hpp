#pragma once
// The keys of comparison mode, looked at once per block: threshold, volumes, source, length and the switches
// change at once and show their new value in the panel; F5 redraws the panel, F6 saves the screen, Esc
// leaves. A character key is known by its character, an extended key by its scan code; others do nothing.

#include "matching/comparison_state.hpp"
#include "screen/keyboard.hpp"

namespace matching {

enum class KeyOutcome : uint8_t {
  done,        // handled or ignored: the turn goes on
  screenshot,  // F6 saved the screen: the turn skips the performance figure
  leave,       // Esc
};

KeyOutcome handleComparisonKey(ComparisonContext& context, screen::Key key);

}  // namespace matching
