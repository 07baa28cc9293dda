#pragma once
// What comparison mode needs of the program's control: the endings and the performance timer. Control binds
// these when it wires the program together, so that comparison mode never includes control.

#include <cstdint>
#include <functional>

namespace matching {

struct ComparisonHooks {
  // The one file error exit: card stopped, timer back, the message, a key, mixer and vector restored, code 0.
  // Never returns.
  std::function<void()> fatalFileError;
  // Timer channel 0 in mode 2 with the full count, so the precise time can be read between two ticks.
  std::function<void()> startMeasureTimer;
  // Timer channel 0 back in mode 3 at the BIOS standard rate.
  std::function<void()> restoreSystemTimer;
  // The precise time in timer clocks (1,193,180 a second), modulo 2^32.
  std::function<uint32_t()> readPreciseTime;
  // The card's interrupt vector back as it was found.
  std::function<void()> restoreCardVector;
  // The last step of every ending: mouse handler detached, keyboard emptied, DOS end with the code. Never
  // returns.
  std::function<void(uint8_t)> quitProgram;
};

}  // namespace matching
