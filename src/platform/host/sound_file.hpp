#pragma once
// Sound files as the card's inputs hear them: any file libsndfile reads (WAV, FLAC, Ogg Vorbis and Opus,
// AIFF, ...), at any rate and channel count, becomes 16-bit mono samples at the card's 6144 Hz. The
// channels are averaged, the rate is changed by libsoxr's band-limited converter, and the result is rounded
// and clipped to 16 bits. A file that already is 16-bit PCM mono at 6144 Hz is taken sample for sample.
// The program's inputs and the scanner stream a file of any length through SoundFileDecoder
// (sound_file_decoder.hpp); here the whole of a file at once, for what needs it in memory.
//
// Also the other way, for tools and tests that need sound files: writing one in a chosen format.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

struct DecodedSound {
  bool ok = false;
  std::vector<int16_t> samples;  // mono, 6144 per second
  uint32_t fileSampleRate = 0;   // what the file held
  uint32_t fileChannels = 0;
  std::string error;             // names the file and the decoder's reason
};

// The longest sound decodeSoundFile holds: 12 hours at 6144 Hz, 531 MB of samples. A few kilobytes of FLAC
// hold hours of silence, and a file at 24 Hz comes out 256 times as long as it is: without a limit a small
// file could make it take gigabytes.
constexpr size_t longestDecodedSound = size_t{12} * 3600 * 6144;

// The whole file at once, the same samples as the decoder streams. The length is the file's duration in
// samples of 6144 Hz, rounded to the nearest sample. A file longer than `longest` of them is refused: at once
// when its header tells its length, else as soon as the decoding has gone past it.
DecodedSound decodeSoundFile(const std::string& path, size_t longest = longestDecodedSound);

enum class SoundFileType : uint8_t { wavPcm16, wavPcm24, wavFloat, flacPcm16, oggVorbis, oggOpus, flacPcm24 };

// Interleaved frames; float samples are full scale at +-1. Returns an empty string or the reason it failed
// (Opus takes only the rates 8000, 12000, 16000, 24000 and 48000).
std::string writeSoundFile(const std::string& path, SoundFileType type, uint32_t sampleRate, uint32_t channels,
                           std::span<const int16_t> interleaved);
std::string writeSoundFile(const std::string& path, SoundFileType type, uint32_t sampleRate, uint32_t channels,
                           std::span<const float> interleaved);

}  // namespace platform
