#pragma once
// The ways the program ends. Each gives back what the program has taken over by then (the card stopped, the
// timer, the text mode, the mixer registers and the card's vector as found, the mouse handler, the keyboard
// buffer) and ends with the return code: 0 for every ending but the Auto-Exit, which returns the pattern number.

#include <cstdint>

#include "control/program.hpp"

namespace control {

inline constexpr uint8_t normalReturnCode = 0;

// The last step of every ending: the mouse handler detached, the keyboard buffer emptied, DOS's end of program
// with the code.
[[noreturn]] void quitProgram(Program& program, uint8_t returnCode);

// The card's interrupt vector back as it was found (with interrupts disabled).
void restoreCardVector(Program& program);

// The ending of every state after start-up has saved the mixer and the vector: the mixer registers written
// back, the vector restored, code 0. Before they are saved there is nothing to write back.
[[noreturn]] void restoreAndQuit(Program& program);

// The one reaction to a DOS file function that failed or wrote less than asked: the card stopped, the timer
// back, the message in the text mode, a key, then restoreAndQuit. A file failure while it runs goes straight
// to restoreAndQuit.
[[noreturn]] void fatalFileError(Program& program);

// EXIT on the pattern manager (and the host's close request): the card stopped, the message, restoreAndQuit.
[[noreturn]] void userExit(Program& program);

// The message texts, as they stand on the screen.
inline constexpr char fileErrorMessage[] = "*** File I/O Error - Disk full or Write-Protected ! ***";
inline constexpr char pressAnyKey[] = "Press any key";
inline constexpr char userExitMessage[] = "Exit by User with ERRORLEVEL=0";

}  // namespace control
