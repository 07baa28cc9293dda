/*
 * Brings a pattern's file samples into the recording buffer, decodes them to a local array for
 * conditioning and judging, and encodes the result back over the same bytes.
 */
#include "matching/pattern_loading.hpp"

#include <array>

#include "matching/comparison_endings.hpp"
#include "soundcard/card_buffers.hpp"
#include "storage/file_names.hpp"
#include "storage/wav_files.hpp"
#include "storage/wav_layout.hpp"

namespace matching {

PreparationResult preparePattern(ComparisonContext& context, uint8_t patternNumber, uint8_t channel) {
  platform::Pc& pc = context.pc;
  const std::span<uint8_t, storage::patternBufferBytes> buffer =
      soundcard::patternBufferBytes(pc.machine().memory(), context.card.buffers);
  // Nothing below tests for a failed read, so the later steps rely on failFileOperation not
  // returning.
  if (!storage::readPatternSamples(pc.dos(), storage::patternFilePath(patternNumber), buffer)) {
    failFileOperation(context);
  }
  // The pattern is worked on where it lies, elements 256..18687 of the buffer, as 16-bit samples.
  const std::span<uint8_t> patternBytes = std::span<uint8_t>(buffer).subspan(2 * storage::patternFirstSample);
  std::array<int16_t, patternSamples> samples{};
  storage::decodeSamples(patternBytes, samples);
  const PreparationResult result = preparePatternSamples(samples, context.conditioning, context.correlation, channel);
  // Written back even after a refusal, so the buffer no longer holds the file's own samples.
  storage::encodeSamples(samples, patternBytes);
  return result;
}

}  // namespace matching
