#include "platform/host/sound_file_length.hpp"

#include <sndfile.h>

namespace platform {

std::optional<SoundFileLength> soundFileLength(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return std::nullopt;
  sf_close(file);
  if (info.frames < 0 || info.frames == SF_COUNT_MAX || info.samplerate <= 0) return std::nullopt;
  return SoundFileLength{static_cast<uint64_t>(info.frames), static_cast<uint32_t>(info.samplerate)};
}

}  // namespace platform
