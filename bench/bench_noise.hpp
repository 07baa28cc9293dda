#pragma once

// The scanner benchmarks' sound: white noise from a xorshift generator, the same for a seed on every run.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

inline std::vector<int16_t> noise(std::size_t count, uint32_t seed, int amplitude) {
  std::vector<int16_t> samples(count);
  uint32_t x = seed * 2654435761u + 1;
  for (int16_t& s : samples) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    s = static_cast<int16_t>(static_cast<int>(x % static_cast<uint32_t>(2 * amplitude + 1)) - amplitude);
  }
  return samples;
}

}  // namespace bench
