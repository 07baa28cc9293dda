#include "matching/correlation.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "matching/correlation_kernels.hpp"
#include "matching/kernel_check.hpp"

namespace matching {

namespace {

constexpr std::size_t stringWords16 = recordWords + historyWords;

std::size_t limitedRecords(uint16_t durationBlocks) { return std::min<std::size_t>(durationBlocks, historyRecords); }

std::size_t limitedChannels(uint8_t channels) { return std::min<std::size_t>(channels, channelCount); }

void clearChannel(MatchChannel& channel) {
  channel.sumOfCounts = 0;
  channel.maxCount = 0;
  channel.minCount = 65535;
}

// Shifts the whole string up by one bit as one little-endian number: each word takes the top bit of the word
// below it, a 0 enters bit 0 of BlockBits, and the top bit of the last record is dropped.
void shiftStringByOneBit(std::span<uint16_t> words) {
  uint16_t carry = 0;
  for (uint16_t& w : words) {
    const auto top = static_cast<uint16_t>(w >> 15);
    w = static_cast<uint16_t>((w << 1) | carry);
    carry = top;
  }
}

}  // namespace

void correlateBlockLiteral(CorrelationState& state, uint8_t channels, uint16_t durationBlocks) {
  const std::size_t records = limitedRecords(durationBlocks);
  const std::size_t n = limitedChannels(channels);
  // The block and the history are worked on as one array, as they lie in memory one after the other.
  std::array<uint16_t, stringWords16> string{};
  const std::size_t used = recordWords * (1 + records);
  std::copy(state.input.blockBits.begin(), state.input.blockBits.end(), string.begin());
  std::copy_n(state.input.bitHistory.begin(), recordWords * records, string.begin() + recordWords);
  const std::span<uint16_t> shifted(string.data(), used);
  const std::span<const uint16_t> history(string.data() + recordWords, recordWords * records);

  for (std::size_t k = 0; k < n; ++k) {
    clearChannel(state.channels[k]);
  }
  for (int step = 0; step < 256; ++step) {
    shiftStringByOneBit(shifted);
    for (std::size_t k = 0; k < n; ++k) {
      const PatternMask& mask = state.masks[k];
      uint16_t s = 0;  // at most 72 x 256 = 18432
      for (std::size_t i = 0; i < history.size(); ++i) {
        const auto both = static_cast<uint16_t>(history[i] & mask[i]);
        s = static_cast<uint16_t>(s + state.popcountTable[both & 0xFFu] + state.popcountTable[both >> 8]);
      }
      MatchChannel& channel = state.channels[k];
      channel.sumOfCounts += s;
      if (channel.minCount >= s) {
        channel.minCount = s;
      }
      if (channel.maxCount < s) {
        channel.maxCount = s;
      }
    }
  }
  std::copy_n(string.begin(), recordWords, state.input.blockBits.begin());
  std::copy_n(string.begin() + recordWords, recordWords * records, state.input.bitHistory.begin());
}

void correlateBlockPlain(CorrelationState& state, uint16_t durationBlocks) {
  correlateBlockLiteral(state, 1, durationBlocks);
}

std::string_view correlationKernelName(CorrelationKernel kernel) {
  switch (kernel) {
    case CorrelationKernel::portable:
      return "portable";
    case CorrelationKernel::popcnt:
      return "popcnt";
    case CorrelationKernel::avx2:
      return "avx2";
    case CorrelationKernel::avx512:
      return "avx512";
  }
  return "unknown";
}

bool correlationKernelAvailable(CorrelationKernel kernel) {
  switch (kernel) {
    case CorrelationKernel::portable:
      return true;
    case CorrelationKernel::popcnt:
      return kernels::popcntAvailable();
    case CorrelationKernel::avx2:
      return kernels::avx2Available();
    case CorrelationKernel::avx512:
      return kernels::avx512Available();
  }
  return false;
}

namespace {

kernels::KernelFunction kernelFunction(CorrelationKernel kernel) {
  switch (kernel) {
    case CorrelationKernel::popcnt:
      return kernels::correlatePopcnt;
    case CorrelationKernel::avx2:
      return kernels::correlateAvx2;
    case CorrelationKernel::avx512:
      return kernels::correlateAvx512;
    case CorrelationKernel::portable:
      break;
  }
  return kernels::correlatePortable;
}

// On standard error only, under the running program's name: the screens stay as they are.
void noticeDisagreement(CorrelationKernel kernel) {
#if defined(__GLIBC__)
  const char* program = program_invocation_short_name;
#else
  const char* program = "orvanne";
#endif
  const std::string_view name = correlationKernelName(kernel);
  std::fprintf(stderr, "%s: the %.*s correlation kernel gives other counts than the portable one on this processor; "
               "it is not used\n", program, static_cast<int>(name.size()), name.data());
}

}  // namespace

CorrelationKernel fastestCorrelationKernel() {
  // The first kernel, from the fastest down, that this processor runs and that agrees with the portable one.
  static const CorrelationKernel chosen = [] {
    for (auto it = allCorrelationKernels.rbegin(); it != allCorrelationKernels.rend(); ++it) {
      if (*it == CorrelationKernel::portable) break;
      if (!correlationKernelAvailable(*it)) continue;
      if (kernels::agreesWithPortable(kernelFunction(*it))) return *it;
      noticeDisagreement(*it);
    }
    return CorrelationKernel::portable;
  }();
  return chosen;
}

bool correlateBlockMmxWith(CorrelationKernel kernel, CorrelationState& state, uint8_t channels,
                           uint16_t durationBlocks) {
  if (!correlationKernelAvailable(kernel)) {
    return false;
  }
  const std::size_t records = limitedRecords(durationBlocks);
  for (MatchChannel& channel : state.channels) {
    clearChannel(channel);
  }

  alignas(64) std::array<uint64_t, kernels::maxStringWords> string;
  const uint16_t* blockWords = state.input.blockBits.data();
  const uint16_t* historyWords16 = state.input.bitHistory.data();
  for (std::size_t w = 0; w < 4; ++w) {
    string[w] = kernels::word64(blockWords, w);
  }
  for (std::size_t w = 0; w < 4 * records; ++w) {
    string[4 + w] = kernels::word64(historyWords16, w);
  }
  kernels::KernelJob job{string.data(), {}, limitedChannels(channels), records};
  for (std::size_t k = 0; k < channelCount; ++k) {
    job.masks[k] = state.masks[k].data();
  }
  kernelFunction(kernel)(job, state.channels);

  // After 256 one-bit steps every record has moved up by one whole record: the block's bits are record 0 and
  // the old record D - 1 has gone out at the top, bit by bit. Records beyond D did not take part.
  if (records > 0) {
    BitHistory& history = state.input.bitHistory;
    std::memmove(history.data() + recordWords, history.data(), sizeof(uint16_t) * recordWords * (records - 1));
    std::copy(state.input.blockBits.begin(), state.input.blockBits.end(), history.begin());
  }
  state.input.blockBits.fill(0);
  return true;
}

void correlateBlockMmx(CorrelationState& state, uint8_t channels, uint16_t durationBlocks) {
  correlateBlockMmxWith(fastestCorrelationKernel(), state, channels, durationBlocks);
}

void correlateBlock(CorrelationRoutine routine, CorrelationState& state, uint8_t channels, uint16_t durationBlocks) {
  if (routine == CorrelationRoutine::plain) {
    correlateBlockPlain(state, durationBlocks);
  } else {
    correlateBlockMmx(state, channels, durationBlocks);
  }
}

}  // namespace matching
