#pragma once
// The five transfers between the card and memory, and the operations that stop or pause the card. Each start
// returns at once; the transfer then runs by DMA and interrupt, and its handler raises the flags of
// CardState for the foreground.

#include <cstdint>

#include "matching/bit_strings.hpp"
#include "matching/conditioning.hpp"
#include "platform/bios/bios.hpp"
#include "platform/machine/machine.hpp"
#include "soundcard/card_state.hpp"

namespace soundcard {

// 18688 samples into PatternBuffer (16-bit path); transferDone at the end.
void startPatternRecording(platform::Machine& machine, CardState& state);
// The first durationBlocks x 256 samples of the pattern, from PatternBuffer element 256 (16-bit path);
// durationBlocks is 48, 60 or 72. transferDone at the end.
void startPatternPlayback(platform::Machine& machine, CardState& state, uint16_t durationBlocks);
// The voice prompt once, 8-bit unsigned, on the 8-bit channel; transferDone at the end.
void startVoicePrompt(platform::Machine& machine, CardState& state);
// The pattern manager's input: MonitorFrame and blockReady every 468 samples, waiting keys in pendingEvent.
void startMonitorCapture(platform::Machine& machine, CardState& state, platform::Bios& bios);
// Comparison mode's input: a conditioned block and blockReady every 256 samples.
void startComparisonCapture(platform::Machine& machine, CardState& state, matching::ConditioningState& conditioning,
                            matching::BlockBits& blockBits);

// Stops everything the card does: IRQ masked, the sound DMA channel masked, the DSP reset. The record and
// play actions mask the DMA channel before the IRQ; either order stops the card.
enum class HaltOrder : uint8_t { irqFirst, dmaFirst };
void haltCardActivity(platform::Machine& machine, const CardState& state, HaltOrder order = HaltOrder::irqFirst);
// Pauses a capture without a DSP reset: IRQ masked, 16-bit DMA paused, the sound DMA channel masked.
void pauseMonitor(platform::Machine& machine, const CardState& state);

}  // namespace soundcard
