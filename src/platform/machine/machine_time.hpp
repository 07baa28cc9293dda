#pragma once
// Machine time: nanoseconds since the machine was switched on. Device periods that are not whole nanoseconds
// (a sample of 1/6144 s, a BIOS tick of 65536/1193180 s) are computed from absolute counts, never by adding
// rounded periods, so that nothing drifts over a long run.

#include <cstdint>

namespace platform {

using Nanoseconds = int64_t;

constexpr Nanoseconds nanosecondsPerSecond = 1'000'000'000;
constexpr Nanoseconds nanosecondsPerMicrosecond = 1'000;

// Products of times and rates overflow 64 bits after a few hours; they are formed in 128 bits.
__extension__ typedef unsigned __int128 WideUnsigned;

// Machine time at which event number `count` of a periodic source with `numerator / denominator` events per
// second falls due: ceil(count * 1e9 * denominator / numerator).
constexpr Nanoseconds timeOfCount(uint64_t count, uint64_t numerator, uint64_t denominator = 1) {
  const WideUnsigned scaled = static_cast<WideUnsigned>(count) * nanosecondsPerSecond * denominator;
  return static_cast<Nanoseconds>((scaled + numerator - 1) / numerator);
}

// How many events of such a source have fallen due at or before machine time t (t >= 0).
constexpr uint64_t countAtTime(Nanoseconds t, uint64_t numerator, uint64_t denominator = 1) {
  const WideUnsigned scaled = static_cast<WideUnsigned>(t) * numerator;
  return static_cast<uint64_t>(scaled / (static_cast<WideUnsigned>(nanosecondsPerSecond) * denominator));
}

}  // namespace platform
