/*
 * Makes the sounds and pattern files that whole runs are fed. The noise is pure integer
 * arithmetic, so a seed repeats exactly, and a pattern file is assembled in memory through the
 * storage encoders, in the order header, samples, info chunk.
 */
#include "e2e/support/program_files.hpp"

#include <algorithm>
#include <array>

#include "storage/wav_layout.hpp"

namespace e2e {

std::vector<int16_t> noise(uint32_t seed, double seconds) {
  std::vector<int16_t> samples(static_cast<size_t>(seconds * sampleRate));
  uint32_t state = seed * 2654435761u + 12345u;
  for (auto& s : samples) {
    state = state * 1664525u + 1013904223u;
    // The upper 16 bits of the state, modulo 12001 and shifted, stay in -6000..6000: 0 gives
    // -6000, 12000 gives 6000.
    s = static_cast<int16_t>(static_cast<int>(state >> 16) % 12001 - 6000);
  }
  return samples;
}

std::string patternFile(const std::vector<int16_t>& samples, const std::string& remark, const std::string& created) {
  std::string bytes;
  const auto header = storage::encodeWavHeader(storage::WavHeader{});
  bytes.append(header.begin(), header.end());
  std::vector<uint8_t> data(storage::wavDataSize);
  storage::encodeSamples(samples, data);
  bytes.append(data.begin(), data.end());
  std::array<uint8_t, storage::creationStampLength> stamp{};
  stamp.fill(' ');
  // A shorter stamp keeps its trailing blanks; a longer one is cut.
  std::copy_n(created.begin(), std::min(created.size(), stamp.size()), stamp.begin());
  std::array<uint8_t, storage::remarkCapacity> text{};
  std::copy_n(remark.begin(), std::min(remark.size(), text.size()), text.begin());
  const auto info =
      storage::encodeInfoChunk(storage::buildPatternInfoChunk(stamp, static_cast<uint8_t>(remark.size()), text));
  bytes.append(info.begin(), info.end());
  return bytes;
}

}  // namespace e2e
