#pragma once
// The one loop that runs the program's screens. Each screen returns what comes next and the loop runs it, so
// screens never nest, however long a run goes back and forth between the manager and comparison mode.

#include "control/next_screen.hpp"
#include "control/program.hpp"
#include "matching/comparison_state.hpp"

namespace control {

// Runs `first`, then whatever each screen returns. The run ends only through one of the endings.
[[noreturn]] void runScreens(Program& program, NextScreen first);

// What comparison mode works on: the program's records, the performance table, and control's endings and
// timer as closures.
matching::ComparisonContext comparisonContext(Program& program);
matching::ComparisonHooks comparisonHooks(Program& program);

}  // namespace control
