#pragma once
// Register sequences of several port writes run with the interrupt flag clear, as PUSHF / CLI ... POPF does:
// the flag comes back as it was, so a sequence inside an interrupt handler does not open interrupts early.
// Setting the flag again is a poll point, where waiting interrupts are served.

#include <type_traits>

#include "platform/machine/machine.hpp"

namespace screen {

template <typename Body>
auto withInterruptsOff(platform::Machine& machine, Body&& body) {
  const bool wereEnabled = machine.interruptsEnabled();
  machine.disableInterrupts();
  if constexpr (std::is_void_v<decltype(body())>) {
    body();
    if (wereEnabled) machine.enableInterrupts();
  } else {
    auto result = body();
    if (wereEnabled) machine.enableInterrupts();
    return result;
  }
}

}  // namespace screen
