#pragma once
// The card's DSP at port level: reset, and the byte-wide command and data ports.

#include <cstdint>

#include "platform/machine/machine.hpp"
#include "soundcard/card_config.hpp"

namespace soundcard {

inline constexpr uint8_t dspResetAnswer = 0xAA;
inline constexpr uint16_t resetPulseIterations = 512;
inline constexpr uint32_t resetAnswerPolls = 65536;

// Resets the DSP at config.basePort; true when it answered 0xAA.
bool resetDsp(platform::Machine& machine, const CardConfig& config);
// Waits until the DSP takes a byte (bit 7 of +0xC clear), then writes it. No time limit.
void writeDsp(platform::Machine& machine, const CardConfig& config, uint8_t value);
// Waits until the DSP has a byte (bit 7 of +0xE set), then reads it. No time limit.
uint8_t readDsp(platform::Machine& machine, const CardConfig& config);

}  // namespace soundcard
