/*
 * Opens a sound file just to turn the frame count in its header into card samples.
 */
#include "platform/host/sound_file_length.hpp"

#include "platform/host/sound_file_pieces.hpp"
#include "platform/host/sound_file_reader.hpp"

namespace platform {

std::optional<uint64_t> announcedCardSamples(const std::string& path) {
  SoundFileReader reader;
  std::string error;
  if (!reader.open(path, error)) return std::nullopt;
  const int64_t frames = reader.announcedFrames();
  // A rate of 0 would make cardSamplesOf divide by zero.
  if (frames < 0 || reader.rate() == 0) return std::nullopt;
  return cardSamplesOf(static_cast<uint64_t>(frames), reader.rate());
}

}  // namespace platform
