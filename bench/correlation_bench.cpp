// Speed of the block correlation: the literal procedure and every multi-channel kernel this processor runs,
// for 1..12 channels at the three lengths, beside the floor: the quickest of the loops this processor runs
// (AVX-512 VPOPCNTDQ, AVX2 nibble counts, POPCNT, portable) that do nothing but AND, count and add as many
// 64-bit words as the block needs (n x 256 x D x 4), with their data in registers and L1. Every entry
// reports its time per block, its percent of real time (one block is 1/24 s) and its ratio to the floor of
// the same n and D, measured earlier in the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "matching/correlation.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

using matching::CorrelationKernel;
using matching::CorrelationState;

constexpr int channelCounts[] = {1, 2, 4, 8, 12};
constexpr int lengths[] = {48, 60, 72};

std::map<std::pair<int, int>, double> floorSeconds;  // per (n, D): seconds per block

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx512f,avx512vpopcntdq"))) uint64_t floorAvx512(const uint64_t* words, int channels,
                                                                        int records) {
  const __m512i m0 = _mm512_set1_epi64(0x5555555555555555);
  const __m512i m1 = _mm512_set1_epi64(0x3333333333333333);
  const __m512i m2 = _mm512_set1_epi64(0x0F0F0F0F0F0F0F0F);
  const __m512i m3 = _mm512_set1_epi64(0x00FF00FF00FF00FF);
  __m512i a0 = _mm512_setzero_si512(), a1 = a0, a2 = a0, a3 = a0;
  const int vectors = 4 * records / 8;  // a record is 4 words, a vector 8
  for (int rep = 0; rep < 256 * channels; ++rep) {
    const uint64_t* p = words;
    asm volatile("" : "+r"(p));  // each pass is new work to the compiler
    for (int v = 0; v + 4 <= vectors; v += 4) {
      a0 = _mm512_add_epi64(a0, _mm512_popcnt_epi64(_mm512_and_si512(_mm512_loadu_si512(p + 8 * v), m0)));
      a1 = _mm512_add_epi64(a1, _mm512_popcnt_epi64(_mm512_and_si512(_mm512_loadu_si512(p + 8 * v + 8), m1)));
      a2 = _mm512_add_epi64(a2, _mm512_popcnt_epi64(_mm512_and_si512(_mm512_loadu_si512(p + 8 * v + 16), m2)));
      a3 = _mm512_add_epi64(a3, _mm512_popcnt_epi64(_mm512_and_si512(_mm512_loadu_si512(p + 8 * v + 24), m3)));
    }
    for (int v = vectors / 4 * 4; v < vectors; ++v) {
      a0 = _mm512_add_epi64(a0, _mm512_popcnt_epi64(_mm512_and_si512(_mm512_loadu_si512(p + 8 * v), m1)));
    }
  }
  alignas(64) uint64_t lanes[8];
  _mm512_store_si512(lanes, _mm512_add_epi64(_mm512_add_epi64(a0, a1), _mm512_add_epi64(a2, a3)));
  uint64_t total = 0;
  for (const uint64_t lane : lanes) {
    total += lane;
  }
  return total;
}

[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i byteCounts(__m256i v, __m256i table,
                                                                                 __m256i nibble) {
  return _mm256_add_epi8(_mm256_shuffle_epi8(table, _mm256_and_si256(v, nibble)),
                         _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble)));
}

// AVX2 has no vector bit count: bytes are counted with a nibble table, as the AVX2 kernel counts them, and
// summed into 64-bit lanes every 31 vectors.
__attribute__((target("avx2"))) uint64_t floorAvx2(const uint64_t* words, int channels, int records) {
  const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4,  //
                                         0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i m0 = _mm256_set1_epi64x(0x5555555555555555);
  const __m256i m1 = _mm256_set1_epi64x(0x3333333333333333);
  __m256i total = zero;
  const int vectors = records;  // a record is 4 words, a vector 4
  for (int rep = 0; rep < 256 * channels; ++rep) {
    const uint64_t* p = words;
    asm volatile("" : "+r"(p));
    for (int v0 = 0; v0 < vectors; v0 += 62) {
      __m256i b0 = zero, b1 = zero;
      const int end = std::min(vectors, v0 + 62);
      int v = v0;
      for (; v + 2 <= end; v += 2) {
        const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 4 * v));
        const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 4 * v + 4));
        b0 = _mm256_add_epi8(b0, byteCounts(_mm256_and_si256(x0, m0), table, nibble));
        b1 = _mm256_add_epi8(b1, byteCounts(_mm256_and_si256(x1, m1), table, nibble));
      }
      if (v < end) {
        const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 4 * v));
        b0 = _mm256_add_epi8(b0, byteCounts(_mm256_and_si256(x0, m1), table, nibble));
      }
      total = _mm256_add_epi64(total, _mm256_add_epi64(_mm256_sad_epu8(b0, zero), _mm256_sad_epu8(b1, zero)));
    }
  }
  alignas(32) uint64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), total);
  return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

__attribute__((target("popcnt"))) uint64_t floorPopcnt(const uint64_t* words, int channels, int records) {
  uint64_t a0 = 0, a1 = 0, a2 = 0, a3 = 0;
  for (int rep = 0; rep < 256 * channels; ++rep) {
    const uint64_t* p = words;
    asm volatile("" : "+r"(p));
    for (int w = 0; w < 4 * records; w += 4) {
      a0 += static_cast<uint64_t>(__builtin_popcountll(p[w] & 0x5555555555555555));
      a1 += static_cast<uint64_t>(__builtin_popcountll(p[w + 1] & 0x3333333333333333));
      a2 += static_cast<uint64_t>(__builtin_popcountll(p[w + 2] & 0x0F0F0F0F0F0F0F0F));
      a3 += static_cast<uint64_t>(__builtin_popcountll(p[w + 3] & 0x00FF00FF00FF00FF));
    }
  }
  return a0 + a1 + a2 + a3;
}
#endif

uint64_t floorPortable(const uint64_t* words, int channels, int records) {
  uint64_t total = 0;
  for (int rep = 0; rep < 256 * channels; ++rep) {
    const uint64_t* p = words;
#if defined(__GNUC__)
    asm volatile("" : "+r"(p));
#endif
    for (int w = 0; w < 4 * records; ++w) {
      total += static_cast<uint64_t>(std::popcount(p[w] & 0x5555555555555555));
    }
  }
  return total;
}

// The AND-and-count loops this processor runs; the floor of an n and D is the quickest of them.
using FloorLoop = uint64_t (*)(const uint64_t* words, int channels, int records);
struct Floor {
  const char* name;
  FloorLoop loop;
};

std::vector<Floor> availableFloors() {
  std::vector<Floor> floors{{"portable", floorPortable}};
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("popcnt")) floors.push_back({"popcnt", floorPopcnt});
  if (__builtin_cpu_supports("avx2")) floors.push_back({"avx2", floorAvx2});
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vpopcntdq")) {
    floors.push_back({"avx512", floorAvx512});
  }
#endif
  return floors;
}

// The benchmark's own timing of its loop, so the counters are plain figures: microseconds per block, percent
// of real time (100 x (1/24 s) / time per block) and the ratio to the floor of the same n and D.
void setCounters(benchmark::State& state, double seconds, double floor) {
  const double perBlock = seconds / static_cast<double>(state.iterations());
  state.counters["us_per_block"] = perBlock * 1e6;
  state.counters["percent_of_real_time"] = 100.0 / 24.0 / perBlock;
  if (floor > 0) {
    state.counters["x_floor"] = perBlock / floor;
  }
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void floorBenchmark(benchmark::State& state, FloorLoop floorLoop, int channels, int records) {
  alignas(64) uint64_t words[4 * 72];
  std::mt19937_64 random(1);
  for (uint64_t& w : words) {
    w = random();
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(floorLoop(words, channels, records));
  }
  const double seconds = secondsSince(start);
  // The quickest loop, and with repetitions the quickest run, counts: it is the nearest to what the processor
  // can do.
  double& floor = floorSeconds[{channels, records}];
  const double perBlock = seconds / static_cast<double>(state.iterations());
  if (floor == 0 || perBlock < floor) {
    floor = perBlock;
  }
  setCounters(state, seconds, 0);
}

std::unique_ptr<CorrelationState> noisyState() {
  auto state = std::make_unique<CorrelationState>();
  matching::buildPopcountTable(state->popcountTable);
  std::mt19937 random(2);
  for (uint16_t& w : state->input.bitHistory) {
    w = static_cast<uint16_t>(random());
  }
  for (matching::PatternMask& mask : state->masks) {
    for (uint16_t& w : mask) {
      w = static_cast<uint16_t>(random());
    }
  }
  return state;
}

template <typename Correlate>
void correlationBenchmark(benchmark::State& state, int channels, int records, Correlate correlate) {
  auto correlation = noisyState();
  matching::BlockBits block;
  std::mt19937 random(3);
  for (uint16_t& w : block) {
    w = static_cast<uint16_t>(random());
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    correlation->input.blockBits = block;
    correlate(*correlation, static_cast<uint8_t>(channels), static_cast<uint16_t>(records));
    benchmark::DoNotOptimize(correlation->channels);
  }
  setCounters(state, secondsSince(start), floorSeconds[{channels, records}]);
}

void registerAll() {
  for (const Floor& floor : availableFloors()) {
    for (const int n : channelCounts) {
      for (const int d : lengths) {
        benchmark::RegisterBenchmark(
            ("floor_" + std::string(floor.name) + "/n:" + std::to_string(n) + "/D:" + std::to_string(d)).c_str(),
            floorBenchmark, floor.loop, n, d);
      }
    }
  }
  for (const int n : channelCounts) {
    for (const int d : lengths) {
      benchmark::RegisterBenchmark(
          ("literal/n:" + std::to_string(n) + "/D:" + std::to_string(d)).c_str(),
          [n, d](benchmark::State& state) { correlationBenchmark(state, n, d, matching::correlateBlockLiteral); });
    }
  }
  for (const CorrelationKernel kernel : matching::allCorrelationKernels) {
    if (!matching::correlationKernelAvailable(kernel)) {
      continue;
    }
    const std::string name(matching::correlationKernelName(kernel));
    for (const int n : channelCounts) {
      for (const int d : lengths) {
        benchmark::RegisterBenchmark(
            (name + "/n:" + std::to_string(n) + "/D:" + std::to_string(d)).c_str(),
            [kernel, n, d](benchmark::State& state) {
              correlationBenchmark(state, n, d, [kernel](CorrelationState& s, uint8_t channels, uint16_t records) {
                matching::correlateBlockMmxWith(kernel, s, channels, records);
              });
            });
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::AddCustomContext("fastest_kernel",
                              std::string(matching::correlationKernelName(matching::fastestCorrelationKernel())));
  registerAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
