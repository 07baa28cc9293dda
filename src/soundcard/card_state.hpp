#pragma once
// What the program keeps of the card: the configuration found by the probe, the sound buffers in
// conventional memory, the flags the interrupt handlers raise for the foreground, and what is given back at
// the end (the mixer registers and the card's interrupt vector as found).
//
// The handlers are closures over this record: it stays where its owner built it. Each flag is read or
// written in one access; a handler runs to completion between two poll points, so nothing more is needed.

#include <cstdint>
#include <utility>

#include "platform/machine/conventional_memory.hpp"
#include "platform/machine/machine.hpp"
#include "soundcard/card_config.hpp"
#include "soundcard/mixer.hpp"

namespace soundcard {

// Where the buffers lie in conventional memory (their physical address is segment x 16 + offset).
struct CardBuffers {
  platform::RealModeAddress patternBuffer;     // 18688 16-bit samples; a pattern is elements 256..18687
  platform::RealModeAddress voicePrompt;       // 36864 8-bit unsigned samples
  platform::RealModeAddress monitorDmaBuffer;  // 468 16-bit samples, halves of 234
  platform::RealModeAddress monitorFrame;      // 468 16-bit samples, the last two halves
  platform::RealModeAddress blockDmaBuffer;    // 512 16-bit samples, halves of 256
};

struct CardState {
  CardConfig config;
  CardBuffers buffers;
  uint8_t transferDone = 0;   // a recording, playback or the voice prompt has ended
  uint8_t halfCounter = 0;    // bit 0: the half the next capture interrupt announces
  uint8_t blockReady = 0;     // a new monitor frame or conditioned block is there
  uint16_t pendingEvent = 0;  // one key (scan code high, character low) or mouse event; 0 when empty
  // The comparison capture's blocks over the whole run: all that the block handler conditioned, and those it
  // found blockReady still raised for (the loop had not taken the previous block's bits, which this block's
  // bits have now overwritten). Reported at the end of the run.
  uint32_t blocksConditioned = 0;
  uint32_t blocksLost = 0;
  SavedMixer savedMixer{};
  platform::InterruptHandler savedCardVector;
};

// The foreground takes the event in one exchange with 0, so that it is taken whole or left whole.
inline uint16_t takePendingEvent(uint16_t& pendingEvent) { return std::exchange(pendingEvent, uint16_t{0}); }

}  // namespace soundcard
