#pragma once
// The terminal the headless host reads keys from, switched to raw mode for the run: no line editing, no
// echo, every byte as it is typed. Ctrl-C still raises SIGINT (the close request); Ctrl-Z is passed on as a
// key, since a run stopped in raw mode would leave the shell without its line editing.
//
// The mode found at the start is put back at every ending: by the run's end, at exit, and on the signals that
// end the process without it (SIGQUIT, SIGHUP, and the faults), whose handlers restore the terminal and then
// let the signal do what it would have done. One terminal per process.

namespace platform {

// Raw mode on `descriptor`. False, and nothing changed, when it is not a terminal, the process is not in its
// foreground (reading would stop it), or the mode cannot be set.
bool enterRawTerminal(int descriptor);

// Puts the terminal back as it was found; does nothing when raw mode is not on. Async-signal-safe.
void restoreTerminal();

}  // namespace platform
