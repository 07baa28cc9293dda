#pragma once
// What the program shows next. Screens never nest: each screen function returns what comes next and the one
// dispatcher loop of the program runs it, so a run may go from the manager to comparison and back for days.

#include <cstdint>

namespace control {

enum class NextScreen : uint8_t {
  managerFull,       // the whole build from the graphics mode on (start-up, F5, back from comparison)
  managerFromStep2,  // after a message that took the screen: pointer placed, grid, static screen ...
  managerFromStep3,  // after help or the performance test, once the video memory is cleared
  managerFromStep8,  // after recording or playing a pattern: only the monitor is resumed
  comparison,        // comparison mode with the marked patterns
};

}  // namespace control
