#pragma once
// The multi-channel kernels. Shifting the history t + 1 bits and counting against a mask is the same as
// counting the mask against the unshifted string "block bits followed by the history" read from bit
// 255 - t on: so the 256 counts of a block are the AND-counts of the mask with the string at the 256 bit
// offsets o = 64a + b (a = 0..3 whole words, b = 0..63 bits), and the history moves only once, by 256 bits,
// after all counting is done.

#include <array>
#include <cstddef>
#include <cstdint>

#include "matching/bit_strings.hpp"
#include "matching/channels.hpp"

namespace matching::kernels {

inline constexpr std::size_t maxStringWords = 4 + 4 * historyRecords;  // 64-bit words

struct KernelJob {
  const uint64_t* string;  // BlockBits then the first D records as 64-bit words: 4 + 4D words
  std::array<const uint16_t*, channelCount> masks;
  std::size_t channels;  // 0..12
  std::size_t records;   // D, 0..72
};

// Bits 64w .. 64w + 63 of a string of 16-bit words, independent of the host's byte order (compilers turn it
// into one load on little-endian processors).
inline uint64_t word64(const uint16_t* words, std::size_t w) {
  const uint16_t* p = words + 4 * w;
  return static_cast<uint64_t>(p[0]) | static_cast<uint64_t>(p[1]) << 16 | static_cast<uint64_t>(p[2]) << 32 |
         static_cast<uint64_t>(p[3]) << 48;
}

// Each fills sumOfCounts, minCount and maxCount of channels 0 .. job.channels - 1 (already cleared).
void correlatePortable(const KernelJob& job, MatchChannels& channels);
void correlatePopcnt(const KernelJob& job, MatchChannels& channels);
void correlateAvx2(const KernelJob& job, MatchChannels& channels);
void correlateAvx512(const KernelJob& job, MatchChannels& channels);

bool popcntAvailable();
bool avx2Available();
bool avx512Available();

}  // namespace matching::kernels
