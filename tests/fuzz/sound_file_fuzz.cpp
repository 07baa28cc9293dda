// Sound files on the card's inputs, damaged or made up: whatever the bytes, the decoder answers with samples or
// with a reason, and never takes more memory than the longest sound it accepts needs. The input that streams
// the file then plays exactly what the whole file decodes to, in reads of any size: the file once and silence
// after it, or the file again and again (an empty one is silence either way).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "platform/host/audio_sources.hpp"
#include "platform/host/sound_file.hpp"

namespace {

// Enough to pass the end of a short file twice; a long file is played only this far.
constexpr size_t mostPlayed = 1 << 16;

void checkPlaying(const std::string& path, const std::vector<int16_t>& decoded, bool loop, uint8_t pieceSeed) {
  std::string error;
  const auto streamed =
      platform::SoundFileSource::open(path, loop, [](std::string_view) { FUZZ_CHECK(false); }, error);
  FUZZ_CHECK(streamed != nullptr);
  platform::AudioSource& source = *streamed;
  const size_t played = std::min(mostPlayed, 2 * decoded.size() + 100);
  std::vector<int16_t> heard(played);
  size_t at = 0;
  size_t piece = pieceSeed % 37 + 1;
  while (at < played) {
    const size_t count = std::min(piece, played - at);
    source.read(heard.data() + at, count);
    at += count;
    piece = piece * 5 % 97 + 1;  // pieces of changing size, so that ends fall inside and between them
  }
  for (size_t k = 0; k < played; ++k) {
    int16_t expected = 0;
    if (k < decoded.size()) expected = decoded[k];
    else if (loop && !decoded.empty()) expected = decoded[k % decoded.size()];
    FUZZ_CHECK(heard[k] == expected);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzing::ScratchDirectory directory("sound");
  // No name extension: the decoder must know the file by its contents, as it does for a user's file:PATH.
  static const std::string path = (directory.path() / "sound").string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    FUZZ_CHECK(out.good());
  }

  const platform::DecodedSound sound = platform::decodeSoundFile(path);
  if (!sound.ok) {
    FUZZ_CHECK(!sound.error.empty());
    FUZZ_CHECK(sound.samples.empty());
    return 0;
  }
  FUZZ_CHECK(sound.error.empty());
  FUZZ_CHECK(sound.fileChannels >= 1 && sound.fileSampleRate >= 1);
  FUZZ_CHECK(sound.samples.size() <= platform::longestDecodedSound);
  // The last byte picks the way it plays, so that every file is heard both ways across the corpus.
  const uint8_t last = size == 0 ? 0 : data[size - 1];
  checkPlaying(path, sound.samples, (last & 1) != 0, last);
  return 0;
}
