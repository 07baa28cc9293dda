/*
 * Reserves the card's sound buffers in conventional memory, fills the voice prompt once, and gives
 * access to the pattern buffer and the monitor frame. placeCardBuffers must succeed first, because
 * the other two functions work from the addresses it stores.
 */
#include "soundcard/card_buffers.hpp"

#include <optional>

#include "data/voice_prompt.hpp"

namespace soundcard {

namespace {

// A 16-bit transfer runs over the 8-bit controller when the card has no 16-bit channel, so every DMA buffer
// keeps inside 64 KiB, which also keeps it inside 128 KiB.
constexpr uint32_t dmaBoundary = 65536;

}  // namespace

// The addresses are stored only after all five placements have succeeded, so a failure leaves the
// caller's record unchanged.
bool placeCardBuffers(platform::ConventionalMemory& memory, CardBuffers& buffers) {
  const std::optional<platform::RealModeAddress> pattern = memory.place(patternBufferSamples * 2, dmaBoundary);
  const std::optional<platform::RealModeAddress> prompt = memory.place(voicePromptBytes, dmaBoundary);
  const std::optional<platform::RealModeAddress> monitor = memory.place(monitorSamples * 2, dmaBoundary);
  // The monitor frame needs no boundary: monitorHandler fills it by a processor copy, not by DMA.
  const std::optional<platform::RealModeAddress> frame = memory.place(monitorSamples * 2);
  const std::optional<platform::RealModeAddress> block = memory.place(blockDmaSamples * 2, dmaBoundary);
  if (!pattern || !prompt || !monitor || !frame || !block) return false;
  buffers = CardBuffers{*pattern, *prompt, *monitor, *frame, *block};
  // A shorter array would make the copy below read past its end.
  static_assert(voicePromptData.size() == voicePromptBytes);
  memory.copyIn(buffers.voicePrompt.physical(), voicePromptData.data(), voicePromptBytes);
  return true;
}

std::span<uint8_t, patternBufferSamples * 2> patternBufferBytes(platform::ConventionalMemory& memory,
                                                               const CardBuffers& buffers) {
  return std::span<uint8_t, patternBufferSamples * 2>(
      memory.bytes(buffers.patternBuffer.physical(), patternBufferSamples * 2).data(), patternBufferSamples * 2);
}

void copyMonitorFrame(const platform::ConventionalMemory& memory, const CardBuffers& buffers,
                      std::span<int16_t, monitorSamples> frame) {
  const uint32_t base = buffers.monitorFrame.physical();
  // Sample i starts at byte 2 * i, so the last one, 467, is at base + 934.
  for (uint32_t i = 0; i < monitorSamples; ++i) frame[i] = static_cast<int16_t>(memory.read16(base + 2 * i));
}

}  // namespace soundcard
