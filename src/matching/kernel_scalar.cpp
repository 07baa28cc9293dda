// The kernels on 64-bit words: one source, compiled once for any processor and once with the bit-count
// instruction. Per bit offset b the string is read shifted by b bits, one word at a time, and each word is
// counted against the masks at the four whole-word offsets a while it is at hand.

#include <algorithm>
#include <bit>

#include "matching/correlation_kernels.hpp"

namespace matching::kernels {

namespace {

void updateChannel(MatchChannel& channel, uint32_t count) {
  channel.sumOfCounts += count;
  channel.minCount = static_cast<uint16_t>(std::min<uint32_t>(channel.minCount, count));
  channel.maxCount = static_cast<uint16_t>(std::max<uint32_t>(channel.maxCount, count));
}

// Word w of the string shifted down by b bits (0..63); the double shift keeps b = 0 defined.
inline uint64_t shiftedWord(const uint64_t* string, std::size_t w, unsigned b) {
  return (string[w] >> b) | ((string[w + 1] << 1) << (63 - b));
}

// Inlined into each kernel, where the bit count compiles to what the kernel's target offers.
[[gnu::always_inline]] inline uint32_t bitCount(uint64_t v) { return static_cast<uint32_t>(std::popcount(v)); }

// Two channels at a time: eight running counts, four shifted words and two mask words fit the 16 registers.
[[gnu::always_inline]] inline void correlateWords(const KernelJob& job, MatchChannels& channels) {
  const std::size_t words = 4 * job.records;
  const uint64_t* x = job.string;
  for (unsigned b = 0; b < 64; ++b) {
    for (std::size_t k0 = 0; k0 < job.channels; k0 += 2) {
      const bool pair = k0 + 1 < job.channels;
      const uint16_t* mask0 = job.masks[k0];
      const uint16_t* mask1 = pair ? job.masks[k0 + 1] : mask0;
      uint32_t counts0[4] = {0, 0, 0, 0};
      uint32_t counts1[4] = {0, 0, 0, 0};
      uint64_t t0 = shiftedWord(x, 0, b);
      uint64_t t1 = shiftedWord(x, 1, b);
      uint64_t t2 = shiftedWord(x, 2, b);
      for (std::size_t j = 0; j < words; ++j) {
        const uint64_t t3 = shiftedWord(x, j + 3, b);
        const uint64_t m0 = word64(mask0, j);
        const uint64_t m1 = word64(mask1, j);
        counts0[0] += bitCount(t0 & m0);
        counts0[1] += bitCount(t1 & m0);
        counts0[2] += bitCount(t2 & m0);
        counts0[3] += bitCount(t3 & m0);
        counts1[0] += bitCount(t0 & m1);
        counts1[1] += bitCount(t1 & m1);
        counts1[2] += bitCount(t2 & m1);
        counts1[3] += bitCount(t3 & m1);
        t0 = t1;
        t1 = t2;
        t2 = t3;
      }
      for (std::size_t a = 0; a < 4; ++a) {
        updateChannel(channels[k0], counts0[a]);
        if (pair) {
          updateChannel(channels[k0 + 1], counts1[a]);
        }
      }
    }
  }
}

}  // namespace

void correlatePortable(const KernelJob& job, MatchChannels& channels) { correlateWords(job, channels); }

#if defined(__x86_64__) || defined(__i386__)

__attribute__((target("popcnt"))) void correlatePopcnt(const KernelJob& job, MatchChannels& channels) {
  correlateWords(job, channels);
}

bool popcntAvailable() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("popcnt");
}

#else

void correlatePopcnt(const KernelJob& job, MatchChannels& channels) { correlatePortable(job, channels); }
bool popcntAvailable() { return false; }

#endif

}  // namespace matching::kernels
