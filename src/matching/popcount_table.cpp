/*
 * Builds a table of 1-bit counts per byte value and sums its entries over 16-bit words.
 */
#include "matching/popcount_table.hpp"

namespace matching {

void buildPopcountTable(PopcountTable& table) {
  for (unsigned v = 0; v < 256; ++v) {
    unsigned count = 0;
    for (unsigned bits = v; bits != 0; bits >>= 1) {
      count += bits & 1u;
    }
    table[v] = static_cast<uint8_t>(count);
  }
}

uint32_t countBitsWithTable(const PopcountTable& table, std::span<const uint16_t> words) {
  uint32_t count = 0;
  for (const uint16_t w : words) {
    // 0x0103 adds 2 for its low byte and 1 for its high byte.
    count += table[w & 0xFFu] + table[w >> 8];
  }
  return count;
}

}  // namespace matching
