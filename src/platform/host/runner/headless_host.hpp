#pragma once
// The host without a window: input comes from the key script (played on the clock, script_player.hpp) and,
// when standard input is a terminal, from the keyboard, read in raw mode at every poll point and decoded
// into PC keys. On the real clock a wait sleeps in poll(2) until its deadline, a key on the terminal or a
// close signal, whichever is first; on the virtual clock the machine never asks it to wait.

#include "platform/host/runner/terminal_keys.hpp"
#include "platform/machine/machine.hpp"

namespace platform {

class Pc;

class HeadlessHost final : public HostLink {
 public:
  // `terminal`: the descriptor of a terminal already in raw mode, or -1 for none.
  HeadlessHost(Pc& pc, int terminal);

  bool pollInput(Machine& machine) override;
  void waitForInput(Machine& machine, Nanoseconds deadline) override;
  // Keys come from the terminal while there is one; a script's are the runner's business.
  bool inputCanCome() const override { return terminal_ >= 0; }

 private:
  Pc& pc_;
  int terminal_;
  TerminalKeyDecoder decoder_;
};

}  // namespace platform
