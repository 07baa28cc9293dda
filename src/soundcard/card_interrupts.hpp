#pragma once
// The card's interrupt: its vector, its line at the two interrupt controllers, and the acknowledgement at
// the card and at the controllers.

#include "platform/machine/machine.hpp"
#include "soundcard/card_config.hpp"
#include "soundcard/card_state.hpp"

namespace soundcard {

// DOS function 25h for irqVector.
void installCardHandler(platform::Machine& machine, const CardConfig& config, platform::InterruptHandler handler);
// DOS functions 35h and 25h for the vector as found, each with interrupts disabled.
void saveCardVector(platform::Machine& machine, CardState& state);
void restoreCardVector(platform::Machine& machine, const CardState& state);

// The line's bit at the interrupt controllers: read the mask, change one bit, write it back.
void maskCardIrq(platform::Machine& machine, const CardConfig& config);
void unmaskCardIrq(platform::Machine& machine, const CardConfig& config);

// Reads the interrupt status (mixer 0x82) and acknowledges the 16-bit or the 8-bit DMA interrupt.
void acknowledgeCardInterrupt(platform::Machine& machine, const CardConfig& config);
// Non-specific end of interrupt at the first controller, and at the second for lines 8 and up.
void sendEndOfInterrupt(platform::Machine& machine, const CardConfig& config);

}  // namespace soundcard
