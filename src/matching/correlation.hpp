#pragma once
// The bit correlation of one block. The block's 256 slope bits enter the history one at a time; after each
// single-bit step the positions where the history and a pattern's mask both hold a 1 are counted over the first
// `durationBlocks` records, and each channel keeps the sum, minimum and maximum of its 256 counts.

#include <array>
#include <cstdint>
#include <string_view>

#include "matching/bit_strings.hpp"
#include "matching/channels.hpp"
#include "matching/popcount_table.hpp"

namespace matching {

struct CorrelationState {
  InputBits input;  // BlockBits followed by the BitHistory
  alignas(64) std::array<PatternMask, channelCount> masks{};
  MatchChannels channels{};
  PopcountTable popcountTable{};  // filled by buildPopcountTable before use
};

// The plain path for channel 0: literally 256 one-bit shifts of BlockBits and the first D records, each
// followed by a table count. It is the reference that the multi-channel path is checked against.
void correlateBlockPlain(CorrelationState& state, uint16_t durationBlocks);

// The same literal procedure for channels 0..n-1 (one shift per step for all of them), clearing and filling
// only those channels. It serves as reference for n channels.
void correlateBlockLiteral(CorrelationState& state, uint8_t channels, uint16_t durationBlocks);

// The multi-channel ways of computing exactly what the literal procedure computes.
enum class CorrelationKernel : uint8_t {
  portable,  // plain C++, compiles everywhere
  popcnt,    // 64-bit words with the processor's bit-count instruction
  avx2,      // 256-bit vectors, nibble table bit count
  avx512,    // 512-bit vectors with VPOPCNTQ and funnel shifts
};
inline constexpr std::array<CorrelationKernel, 4> allCorrelationKernels{
    CorrelationKernel::portable, CorrelationKernel::popcnt, CorrelationKernel::avx2, CorrelationKernel::avx512};

std::string_view correlationKernelName(CorrelationKernel kernel);
bool correlationKernelAvailable(CorrelationKernel kernel);
// The fastest kernel this processor runs, chosen once on first use: a vector kernel serves only after it has
// given the portable kernel's figures on a few check blocks (one notice on standard error when it did not).
CorrelationKernel fastestCorrelationKernel();

// The multi-channel path: clears all 12 channels, fills channels 0..n-1 and leaves the history as the 256
// shifts would (records 1..D-1 take records 0..D-2, record 0 takes the block, records D..71 keep their
// contents); BlockBits is left cleared. Runs the fastest kernel.
void correlateBlockMmx(CorrelationState& state, uint8_t channels, uint16_t durationBlocks);
// The same with a given kernel; false, and nothing done, when this processor cannot run it.
bool correlateBlockMmxWith(CorrelationKernel kernel, CorrelationState& state, uint8_t channels,
                           uint16_t durationBlocks);

// The per-block routine that the start of comparison mode chooses: plain without MMX, else multi-channel.
enum class CorrelationRoutine : uint8_t { plain, mmx };
void correlateBlock(CorrelationRoutine routine, CorrelationState& state, uint8_t channels, uint16_t durationBlocks);

}  // namespace matching
