#pragma once
// Times typed by the user ("2.5", "0.1", "3600") read as exact machine nanoseconds. Parsing stays in integers
// so that "0.1" is exactly 100,000,000 ns and a script of many small steps never drifts.

#include <optional>
#include <string_view>

#include "platform/machine/machine_time.hpp"

namespace platform {

// Longest time accepted: 10^9 s (about 31 years) keeps every sum of such times far inside 64 bits.
constexpr Nanoseconds longestTypedTime = 1'000'000'000LL * nanosecondsPerSecond;

// Digits with an optional fraction of up to nine digits ("12", "12.", ".5", "0.000000001"); no sign, no
// exponent, no blanks. Returns nothing for anything else or a time beyond longestTypedTime.
std::optional<Nanoseconds> parseDecimalSeconds(std::string_view text);

}  // namespace platform
