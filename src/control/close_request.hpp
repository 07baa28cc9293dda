#pragma once
// The host's close request (window closed, a signal, a scripted quit, --max-run, ...) reaches the program
// as Ctrl-Break reaches a DOS program: through vector 0x23, at a poll point of the foreground. The program's
// handler ends the run in order from wherever it stands and never returns.

#include "control/program.hpp"

namespace control {

// Installed first thing in the entry.
void installCloseHandler(Program& program);

// What the handler does: before the card's vector and the mixer are saved, quitProgram(0); while an ending
// shows its message and waits for a key, the rest of that ending; otherwise a user exit, as EXIT on the manager
// (in comparison mode the log's Finish row first).
[[noreturn]] void endOnCloseRequest(Program& program);

}  // namespace control
