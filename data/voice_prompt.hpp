#pragma once

#include <array>
#include <cstdint>

namespace soundcard {

// The spoken start-up request to press a key: 6.0 s of unsigned 8-bit mono at 6144 Hz, silence 0x80.
// Embedded at build time from data/voice_prompt.u8 (made by data/make_voice_prompt.sh).
extern const std::array<uint8_t, 36864> voicePromptData;

}  // namespace soundcard
