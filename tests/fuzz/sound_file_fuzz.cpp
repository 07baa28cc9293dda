// Sound files on the card's inputs, damaged or made up: whatever the bytes, the decoder answers with samples or
// with a reason, and never takes more memory than the longest sound it accepts needs.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz_support.hpp"
#include "platform/host/sound_file.hpp"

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
  return 0;
}
