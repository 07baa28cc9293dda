#pragma once
// The pattern manager's screen and loop. The loop is paced by the monitor capture: each turn takes one frame
// of 468 samples (about 13 a second), draws it as the trace and then handles at most one key or mouse event.
// An event that leaves the screen ends the loop with the screen that comes next; the program's dispatcher runs
// that, and comes back here through one of the entries of openManagerScreen.

#include <cstdint>
#include <optional>

#include "control/next_screen.hpp"
#include "control/program.hpp"

namespace control {

// The build of the screen from the given entry, then the monitor and the loop; returns what comes next.
// - managerFull: the graphics mode first (start-up, F5, back from comparison mode);
// - managerFromStep2: after a message that replaced the screen's picture: pointer placed, grid, static screen;
// - managerFromStep3: after the help screen and the performance test, which cleared the video memory;
// - managerFromStep8: after recording or playing a pattern, only the monitor is resumed.
NextScreen openManagerScreen(Program& program, NextScreen entry);

// The mixer settings and the monitor capture (the loop follows).
void resumeMonitor(Program& program);

// One turn: waits for the next frame, draws it, takes the pending event. Nothing while the screen stays.
std::optional<NextScreen> managerTurn(Program& program);

// One event of `pendingEvent`, as the loop takes it: a key (scan code high, character low) or a mouse-only
// event (screen/mouse_events.hpp). Nothing while the screen stays; the program may end here (EXIT, a file
// error).
std::optional<NextScreen> dispatchManagerEvent(Program& program, uint16_t event);

}  // namespace control
