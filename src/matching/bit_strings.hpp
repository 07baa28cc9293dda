#pragma once
// The bit strings of the correlation. A record is 256 bits, 16 words of 16 bits in memory order, read as one
// little-endian number: bit b of a record is bit (b mod 16) of its word b div 16. The newest block's slope bits
// stand directly before the history, so that BlockBits followed by the history is one continuous string that
// shifts up by one bit per sample.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace matching {

inline constexpr std::size_t recordWords = 16;  // 16-bit words in a 256-bit record
inline constexpr std::size_t recordBits = 256;
inline constexpr std::size_t historyRecords = 72;  // 3.0 s of slope bits, the longest comparison
inline constexpr std::size_t historyWords = historyRecords * recordWords;  // 1152
inline constexpr std::size_t channelCount = 12;

// One block's slope bits: word j holds group 15 - j of the block, the group's first sample in bit 15, so that
// bit p of the record is the slope bit of sample 255 - p (the newest sample in bit 0).
using BlockBits = std::array<uint16_t, recordWords>;
// History bit q is the slope bit of the input sample q samples before the newest one that has entered.
using BitHistory = std::array<uint16_t, historyWords>;
// Mask bit q is the slope bit of the pattern sample q samples before the pattern's last sample.
using PatternMask = std::array<uint16_t, historyWords>;

struct InputBits {
  alignas(64) BlockBits blockBits{};
  BitHistory bitHistory{};
};
static_assert(offsetof(InputBits, bitHistory) == sizeof(BlockBits), "the history must follow BlockBits directly");

// Bit `index` of a string of records (the block, the history or a mask).
inline bool stringBit(std::span<const uint16_t> words, std::size_t index) {
  return ((words[index / 16] >> (index % 16)) & 1u) != 0;
}

}  // namespace matching
