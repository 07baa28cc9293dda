#pragma once
// The scanner's sound for tests and benchmarks alike: white noise from a xorshift generator, uniform in
// -amplitude..amplitude, the same for a seed on every run.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace scan::testing {

inline std::vector<int16_t> noise(std::size_t count, uint32_t seed, int amplitude) {
  std::vector<int16_t> samples(count);
  uint32_t state = seed * 2654435761u + 1;
  for (int16_t& s : samples) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    s = static_cast<int16_t>(static_cast<int>(state % static_cast<uint32_t>(2 * amplitude + 1)) - amplitude);
  }
  return samples;
}

}  // namespace scan::testing
