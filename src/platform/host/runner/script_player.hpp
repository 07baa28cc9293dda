#pragma once
// Plays a key script on the PC: every event becomes a clock event at its machine time, so that on the
// virtual clock a program waiting for input jumps straight to it and a run is the same every time.
//
//   key    the key goes into the BIOS keyboard buffer as the keyboard interrupt would put it (a full buffer
//          drops it, as a PC does, and the drop is counted for the end-of-run report)
//   text   the characters are typed one after another, typingInterval apart, the first at the event's time;
//          a character that finds the buffer full waits for room, as a typist watching the screen would
//   click  the pointer moves there and the left button goes down, and clickHold later up again
//   move   the pointer moves there
//   quit   the host's close request, as closing the window
//
// Pointer events reach the mouse driver, which delivers them to the program's handler at poll points.

#include <cstddef>
#include <memory>

#include "platform/host/key_script.hpp"
#include "platform/machine/machine_time.hpp"

namespace platform {

class Pc;

constexpr Nanoseconds typingInterval = 20 * 1'000'000;
constexpr Nanoseconds clickHold = 5 * 1'000'000;

// How much of a script is still to come: its events not yet played (a text counts until its last character is
// typed, a click until its release).
class ScriptProgress {
 public:
  ScriptProgress() : eventsLeft_(std::make_shared<size_t>(0)) {}
  bool finished() const { return *eventsLeft_ == 0; }

 private:
  friend ScriptProgress scheduleKeyScript(Pc& pc, const KeyScript& script);
  std::shared_ptr<size_t> eventsLeft_;
};

ScriptProgress scheduleKeyScript(Pc& pc, const KeyScript& script);

}  // namespace platform
