#pragma once
// The start-up probe: finds the card at one of its four base ports, checks that its DSP is a 4.xx one, takes
// its interrupt line and DMA channels from the setup the card's own software left in the mixer, and writes
// the hardware report on the text screen, rows 8 to 17.

#include "platform/machine/machine.hpp"
#include "screen/screen_state.hpp"
#include "soundcard/card_config.hpp"

namespace soundcard {

// True when the card is usable; the report, or the reason it is not, is on the screen either way.
bool probeCard(platform::Machine& machine, const screen::ScreenState& screen, CardConfig& config);
// dspMajor in one column, a full stop, dspMinor in two (4.13, or "4. 5" for 4.5), at the text cursor.
void printDspVersion(const screen::ScreenState& screen, const CardConfig& config);

}  // namespace soundcard
