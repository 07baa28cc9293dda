// The kernel on 256-bit vectors. A vector holds one word of the string at four neighbouring bit offsets
// (b = 4g .. 4g + 3, one per lane), so a broadcast mask word serves four alignments at once and each lane
// ends with the count of one alignment; no horizontal sums are needed. AVX2 has no vector bit count: bytes
// are counted with a nibble table and added bytewise, at most 31 words deep (31 x 8 < 256), then summed into
// the lanes with SAD.

#include "matching/correlation_kernels.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <algorithm>

namespace matching::kernels {

namespace {

constexpr std::size_t byteCountDepth = 31;

[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i shiftedWords(const uint64_t* x, std::size_t w,
                                                                                   __m256i right, __m256i left) {
  const __m256i low = _mm256_srlv_epi64(_mm256_set1_epi64x(static_cast<long long>(x[w])), right);
  // A left shift by 64 gives 0 in every lane, which is what offset 0 needs.
  const __m256i high = _mm256_sllv_epi64(_mm256_set1_epi64x(static_cast<long long>(x[w + 1])), left);
  return _mm256_or_si256(low, high);
}

[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i byteCounts(__m256i v, __m256i table,
                                                                                 __m256i nibble) {
  const __m256i lowNibbles = _mm256_and_si256(v, nibble);
  const __m256i highNibbles = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
  return _mm256_add_epi8(_mm256_shuffle_epi8(table, lowNibbles), _mm256_shuffle_epi8(table, highNibbles));
}

void updateChannel(MatchChannel& channel, uint64_t count) {
  channel.sumOfCounts += static_cast<uint32_t>(count);
  channel.minCount = static_cast<uint16_t>(std::min<uint64_t>(channel.minCount, count));
  channel.maxCount = static_cast<uint16_t>(std::max<uint64_t>(channel.maxCount, count));
}

}  // namespace

__attribute__((target("avx2"))) void correlateAvx2(const KernelJob& job, MatchChannels& channels) {
  const std::size_t words = 4 * job.records;
  const uint64_t* x = job.string;
  const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4,  //
                                         0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i zero = _mm256_setzero_si256();
  for (int g = 0; g < 16; ++g) {
    const __m256i right = _mm256_setr_epi64x(4 * g, 4 * g + 1, 4 * g + 2, 4 * g + 3);
    const __m256i left = _mm256_sub_epi64(_mm256_set1_epi64x(64), right);
    for (std::size_t k = 0; k < job.channels; ++k) {
      const uint16_t* mask = job.masks[k];
      __m256i counts[4] = {zero, zero, zero, zero};
      __m256i t0 = shiftedWords(x, 0, right, left);
      __m256i t1 = shiftedWords(x, 1, right, left);
      __m256i t2 = shiftedWords(x, 2, right, left);
      for (std::size_t j0 = 0; j0 < words; j0 += byteCountDepth) {
        const std::size_t end = std::min(words, j0 + byteCountDepth);
        __m256i bytes[4] = {zero, zero, zero, zero};
        for (std::size_t j = j0; j < end; ++j) {
          const __m256i t3 = shiftedWords(x, j + 3, right, left);
          const __m256i m = _mm256_set1_epi64x(static_cast<long long>(word64(mask, j)));
          bytes[0] = _mm256_add_epi8(bytes[0], byteCounts(_mm256_and_si256(t0, m), table, nibble));
          bytes[1] = _mm256_add_epi8(bytes[1], byteCounts(_mm256_and_si256(t1, m), table, nibble));
          bytes[2] = _mm256_add_epi8(bytes[2], byteCounts(_mm256_and_si256(t2, m), table, nibble));
          bytes[3] = _mm256_add_epi8(bytes[3], byteCounts(_mm256_and_si256(t3, m), table, nibble));
          t0 = t1;
          t1 = t2;
          t2 = t3;
        }
        for (int a = 0; a < 4; ++a) {
          counts[a] = _mm256_add_epi64(counts[a], _mm256_sad_epu8(bytes[a], zero));
        }
      }
      for (int a = 0; a < 4; ++a) {
        alignas(32) uint64_t lanes[4];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), counts[a]);
        for (const uint64_t count : lanes) {
          updateChannel(channels[k], count);
        }
      }
    }
  }
}

bool avx2Available() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

}  // namespace matching::kernels

#else

namespace matching::kernels {
void correlateAvx2(const KernelJob& job, MatchChannels& channels) { correlatePortable(job, channels); }
bool avx2Available() { return false; }
}  // namespace matching::kernels

#endif
