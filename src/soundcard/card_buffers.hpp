#pragma once
// The sound buffers in conventional memory. The DMA controllers' addresses wrap inside their page, so no
// transfer may cross a 64 KiB boundary (8-bit controller) or a 128 KiB one (16-bit controller).

#include <cstdint>
#include <span>

#include "platform/machine/conventional_memory.hpp"
#include "soundcard/card_state.hpp"

namespace soundcard {

inline constexpr uint32_t patternBufferSamples = 18688;
inline constexpr uint32_t patternFirstSample = 256;  // the first 1/24 s of a recording is not kept
inline constexpr uint32_t voicePromptBytes = 36864;
inline constexpr uint32_t monitorHalfSamples = 234;
inline constexpr uint32_t monitorSamples = 2 * monitorHalfSamples;
inline constexpr uint32_t blockHalfSamples = 256;
inline constexpr uint32_t blockDmaSamples = 2 * blockHalfSamples;

// Places the five buffers and copies the voice prompt into its own. False when conventional memory is used
// up (nothing is then usable).
bool placeCardBuffers(platform::ConventionalMemory& memory, CardBuffers& buffers);

// PatternBuffer as bytes of conventional memory (16-bit samples are little-endian), for the file operations.
std::span<uint8_t, patternBufferSamples * 2> patternBufferBytes(platform::ConventionalMemory& memory, const CardBuffers& buffers);
// A copy of MonitorFrame as samples.
void copyMonitorFrame(const platform::ConventionalMemory& memory, const CardBuffers& buffers,
                      std::span<int16_t, monitorSamples> frame);

}  // namespace soundcard
