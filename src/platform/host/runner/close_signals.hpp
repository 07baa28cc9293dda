#pragma once
// SIGINT, SIGTERM, SIGHUP (the terminal or the SSH link gone) and SIGQUIT as the host's close request. A signal handler may do almost nothing, so it only sets a
// flag and writes one byte into a pipe; the run turns the flag into Machine::requestClose at its next poll
// point, and a host sleeping in poll(2) watches the pipe, so a signal also ends a wait at once.

namespace platform {

// Installs the handlers (the pipe once per process; a later call puts the handlers back in case a library
// replaced them), ignores SIGPIPE and SIGXFSZ and unblocks the four signals. They stay for the process's life. The
// runner calls it first thing, so that a signal during start-up is a close request too.
void installCloseSignals();

// Whether a close signal arrived since the last call; also empties the wake-up pipe.
bool takeCloseSignal();

// The pipe's reading end, readable once a close signal arrived; -1 before installCloseSignals.
int closeSignalWakeDescriptor();

}  // namespace platform
