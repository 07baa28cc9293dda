#pragma once
// A sound file's length as its header states it, without decoding it: what a scan of an archive needs to share
// the files out in parts of about equal work.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Frames per second of the file's rate times its frames: the duration in seconds, as a fraction kept exact.
struct SoundFileLength {
  uint64_t frames = 0;
  uint32_t sampleRate = 0;
};

// Nothing when libsndfile cannot open the file or its header does not tell its length (a stream).
std::optional<SoundFileLength> soundFileLength(const std::string& path);

}  // namespace platform
