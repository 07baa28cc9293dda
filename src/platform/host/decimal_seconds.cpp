/*
 * Splits typed seconds at the first point and adds up both sides in integers, refusing the text at
 * the first bad character or excess.
 */
#include "platform/host/decimal_seconds.hpp"

#include <cstddef>

namespace platform {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<Nanoseconds> parseDecimalSeconds(std::string_view text) {
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  // A tenth digit would bring `unit` down to 0 and be lost silently.
  if (fraction.size() > 9) return std::nullopt;

  Nanoseconds seconds = 0;
  for (const char c : whole) {
    if (!isDigit(c)) return std::nullopt;
    seconds = seconds * 10 + (c - '0');
    // Checked per digit, so that a long string of digits cannot overflow before the comparison.
    if (seconds > longestTypedTime / nanosecondsPerSecond) return std::nullopt;
  }
  Nanoseconds nanoseconds = 0;
  Nanoseconds unit = nanosecondsPerSecond;
  for (const char c : fraction) {
    if (!isDigit(c)) return std::nullopt;
    // For "2.05" the unit falls to 10^8, then 10^7, so the 5 adds 50,000,000 ns.
    unit /= 10;
    nanoseconds += (c - '0') * unit;
  }
  const Nanoseconds total = seconds * nanosecondsPerSecond + nanoseconds;
  // Whole seconds equal to the limit pass the loop, so a fraction on top is caught here.
  if (total > longestTypedTime) return std::nullopt;
  return total;
}

}  // namespace platform
