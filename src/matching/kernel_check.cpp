#include "matching/kernel_check.hpp"

#include <array>
#include <cstdint>

namespace matching::kernels {

namespace {

// xorshift64: the same check blocks on every run, so that a failure can be repeated.
uint64_t nextWord(uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

bool sameFigures(const MatchChannels& a, const MatchChannels& b) {
  for (std::size_t k = 0; k < channelCount; ++k) {
    if (a[k].sumOfCounts != b[k].sumOfCounts || a[k].minCount != b[k].minCount || a[k].maxCount != b[k].maxCount) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool agreesWithPortable(KernelFunction kernel) {
  alignas(64) std::array<uint64_t, maxStringWords + 1> string{};
  std::array<PatternMask, channelCount> masks{};
  uint64_t state = 0x9E3779B97F4A7C15u;
  constexpr std::array<std::size_t, 4> lengths{72, 60, 48, 5};
  for (const std::size_t records : lengths) {
    for (uint64_t& word : string) word = nextWord(state);
    for (PatternMask& mask : masks) {
      for (uint16_t& word : mask) word = static_cast<uint16_t>(nextWord(state));
    }
    // One mask of all ones and one of none: the extreme counts.
    masks[0].fill(0xFFFF);
    masks[channelCount - 1].fill(0);
    KernelJob job{string.data(), {}, channelCount, records};
    for (std::size_t k = 0; k < channelCount; ++k) job.masks[k] = masks[k].data();
    MatchChannels expected{};  // cleared, as a kernel takes them
    MatchChannels actual{};
    correlatePortable(job, expected);
    kernel(job, actual);
    if (!sameFigures(expected, actual)) return false;
  }
  return true;
}

}  // namespace matching::kernels
