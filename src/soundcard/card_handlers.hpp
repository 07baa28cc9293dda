#pragma once
// The three interrupt handlers of the card. One is installed at a time, as a closure over the card's state
// (and, for the two captures, over what their work needs).

#include "matching/bit_strings.hpp"
#include "matching/conditioning.hpp"
#include "platform/bios/bios.hpp"
#include "platform/machine/machine.hpp"
#include "soundcard/card_state.hpp"

namespace soundcard {

// The end of a recording, a playback or the voice prompt: raises transferDone.
void completionHandler(platform::Machine& machine, CardState& state);
// Every 234 samples of the monitor: copies the half just filled into MonitorFrame; after the second half it
// raises blockReady and peeks a waiting key (left in the BIOS buffer) into pendingEvent.
void monitorHandler(platform::Machine& machine, platform::Bios& bios, CardState& state);
// Every 256 samples of the comparison capture: conditions the half just filled in place (DC correction into
// the capture ring, smoothing, slope bits into blockBits), then raises blockReady.
void blockHandler(platform::Machine& machine, CardState& state, matching::ConditioningState& conditioning,
                  matching::BlockBits& blockBits);

}  // namespace soundcard
