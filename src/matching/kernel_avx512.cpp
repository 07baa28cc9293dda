// The kernel on 512-bit vectors with the vector bit count. A vector holds one word of the string at eight
// neighbouring bit offsets (b = 8g .. 8g + 7, one per lane), made with one funnel shift from two broadcast
// words; a broadcast mask word then serves eight alignments at once and every lane ends with the count of
// one alignment, so no horizontal sums are needed until the very end. Four channels by the four whole-word
// offsets make a tile of 16 running counts that stay in registers, with the four shifted words and the four
// mask words of the step: each loaded word serves four AND-counts.

#include "matching/correlation_kernels.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <algorithm>

namespace matching::kernels {

namespace {

constexpr std::size_t tileChannels = 4;

struct ChannelVectors {
  __m512i sum;
  __m512i min;
  __m512i max;
};

// Word w of the string read from each lane's bit offset: the low 64 bits of (word w + 1 : word w) >> offset.
[[gnu::always_inline]] __attribute__((target("avx512f,avx512vbmi2"))) inline __m512i shiftedWords(const uint64_t* x,
                                                                                                  std::size_t w,
                                                                                                  __m512i shifts) {
  return _mm512_shrdv_epi64(_mm512_set1_epi64(static_cast<long long>(x[w])),
                            _mm512_set1_epi64(static_cast<long long>(x[w + 1])), shifts);
}

[[gnu::always_inline]] __attribute__((target("avx512f,avx512vpopcntdq"))) inline __m512i addCount(__m512i total,
                                                                                                  __m512i a,
                                                                                                  __m512i b) {
  __m512i sum = _mm512_add_epi64(total, _mm512_popcnt_epi64(_mm512_and_si512(a, b)));
  // Keeps each running count a register of its own: left free, g++ -O3 regroups the additions of a step into
  // trees whose partial sums no longer fit the 32 registers and spills them to the stack.
  asm("" : "+v"(sum));
  return sum;
}

// One step of the tile: mask word j of each channel against the string's words j .. j + 3 (offsets a = 0..3).
template <std::size_t Channels>
[[gnu::always_inline]] __attribute__((target("avx512f,avx512vpopcntdq"))) inline void countStep(
    __m512i (&counts)[4][Channels], const uint16_t* const* masks, std::size_t j, __m512i t0, __m512i t1, __m512i t2,
    __m512i t3) {
  for (std::size_t k = 0; k < Channels; ++k) {
    const __m512i m = _mm512_set1_epi64(static_cast<long long>(word64(masks[k], j)));
    counts[0][k] = addCount(counts[0][k], t0, m);
    counts[1][k] = addCount(counts[1][k], t1, m);
    counts[2][k] = addCount(counts[2][k], t2, m);
    counts[3][k] = addCount(counts[3][k], t3, m);
  }
}

// Out of line, so that the figures of all twelve channels stay in memory and leave the registers to the tile.
template <std::size_t Channels>
__attribute__((target("avx512f,avx512vpopcntdq,avx512vbmi2"), noinline)) void countTile(
    const uint64_t* x, const uint16_t* const* masks, std::size_t words, __m512i shifts, ChannelVectors* figures) {
  __m512i counts[4][Channels];
  for (std::size_t a = 0; a < 4; ++a) {
    for (std::size_t k = 0; k < Channels; ++k) {
      counts[a][k] = _mm512_setzero_si512();
    }
  }
  // A record (four words) at a time, as words is 4D: the window of shifted words then moves on with three
  // register copies a record instead of three a word.
  __m512i t0 = shiftedWords(x, 0, shifts);
  __m512i t1 = shiftedWords(x, 1, shifts);
  __m512i t2 = shiftedWords(x, 2, shifts);
  for (std::size_t j = 0; j < words; j += 4) {
    const __m512i t3 = shiftedWords(x, j + 3, shifts);
    countStep(counts, masks, j, t0, t1, t2, t3);
    const __m512i t4 = shiftedWords(x, j + 4, shifts);
    countStep(counts, masks, j + 1, t1, t2, t3, t4);
    const __m512i t5 = shiftedWords(x, j + 5, shifts);
    countStep(counts, masks, j + 2, t2, t3, t4, t5);
    const __m512i t6 = shiftedWords(x, j + 6, shifts);
    countStep(counts, masks, j + 3, t3, t4, t5, t6);
    t0 = t4;
    t1 = t5;
    t2 = t6;
  }
  for (std::size_t k = 0; k < Channels; ++k) {
    for (std::size_t a = 0; a < 4; ++a) {
      figures[k].sum = _mm512_add_epi64(figures[k].sum, counts[a][k]);
      // The masked forms with every lane selected: the plain ones start from an undefined vector, which g++ 12
      // reports as possibly uninitialised.
      figures[k].min = _mm512_mask_min_epu64(figures[k].min, 0xFF, figures[k].min, counts[a][k]);
      figures[k].max = _mm512_mask_max_epu64(figures[k].max, 0xFF, figures[k].max, counts[a][k]);
    }
  }
}

}  // namespace

__attribute__((target("avx512f,avx512vpopcntdq,avx512vbmi2"))) void correlateAvx512(const KernelJob& job,
                                                                                    MatchChannels& channels) {
  const std::size_t words = 4 * job.records;
  ChannelVectors figures[channelCount];
  for (ChannelVectors& f : figures) {
    f.sum = _mm512_setzero_si512();
    f.min = _mm512_set1_epi64(-1);
    f.max = _mm512_setzero_si512();
  }
  const __m512i lanes = _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7);
  for (int g = 0; g < 8; ++g) {
    const __m512i shifts = _mm512_add_epi64(_mm512_set1_epi64(8 * g), lanes);
    for (std::size_t k0 = 0; k0 < job.channels; k0 += tileChannels) {
      const uint16_t* const* masks = job.masks.data() + k0;
      switch (std::min(tileChannels, job.channels - k0)) {
        case 4:
          countTile<4>(job.string, masks, words, shifts, figures + k0);
          break;
        case 3:
          countTile<3>(job.string, masks, words, shifts, figures + k0);
          break;
        case 2:
          countTile<2>(job.string, masks, words, shifts, figures + k0);
          break;
        default:
          countTile<1>(job.string, masks, words, shifts, figures + k0);
          break;
      }
    }
  }
  for (std::size_t k = 0; k < job.channels; ++k) {
    alignas(64) uint64_t sums[8];
    alignas(64) uint64_t mins[8];
    alignas(64) uint64_t maxs[8];
    _mm512_store_si512(sums, figures[k].sum);
    _mm512_store_si512(mins, figures[k].min);
    _mm512_store_si512(maxs, figures[k].max);
    uint64_t sum = 0;
    uint64_t min = mins[0];
    uint64_t max = maxs[0];
    for (int lane = 0; lane < 8; ++lane) {
      sum += sums[lane];
      min = std::min(min, mins[lane]);
      max = std::max(max, maxs[lane]);
    }
    channels[k].sumOfCounts = static_cast<uint32_t>(sum);
    channels[k].minCount = static_cast<uint16_t>(min);
    channels[k].maxCount = static_cast<uint16_t>(max);
  }
}

bool avx512Available() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vpopcntdq") &&
         __builtin_cpu_supports("avx512vbmi2");
}

}  // namespace matching::kernels

#else

namespace matching::kernels {
void correlateAvx512(const KernelJob& job, MatchChannels& channels) { correlatePortable(job, channels); }
bool avx512Available() { return false; }
}  // namespace matching::kernels

#endif
