#pragma once
// The bit-count table: entry v is the number of 1 bits of the byte v. The plain correlation and the balance
// count of a pattern count byte by byte with it.

#include <array>
#include <cstdint>
#include <span>

namespace matching {

using PopcountTable = std::array<uint8_t, 256>;

void buildPopcountTable(PopcountTable& table);

// The 1 bits of a run of 16-bit words, two table look-ups a word.
uint32_t countBitsWithTable(const PopcountTable& table, std::span<const uint16_t> words);

}  // namespace matching
