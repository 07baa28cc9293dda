#pragma once
// Byte texts as the program stores them: CP866 bytes, no terminator, of a size known when compiling, so a
// layout that counts its bytes (a log row, an INFO field) is checked by the compiler.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace storage {

// The bytes of a string literal without its terminating NUL. CP866 bytes above 0x7F are written as "\xB3"
// escapes in the literal.
template <size_t N>
consteval std::array<uint8_t, N - 1> textBytes(const char (&literal)[N]) {
  std::array<uint8_t, N - 1> bytes{};
  for (size_t i = 0; i + 1 < N; ++i) bytes[i] = static_cast<uint8_t>(literal[i]);
  return bytes;
}

// Two texts one after the other.
template <size_t A, size_t B>
constexpr std::array<uint8_t, A + B> joinBytes(const std::array<uint8_t, A>& first,
                                               const std::array<uint8_t, B>& second) {
  std::array<uint8_t, A + B> joined{};
  std::copy(first.begin(), first.end(), joined.begin());
  std::copy(second.begin(), second.end(), joined.begin() + A);
  return joined;
}

template <size_t A, size_t B, size_t... Rest>
constexpr auto joinBytes(const std::array<uint8_t, A>& first, const std::array<uint8_t, B>& second,
                         const std::array<uint8_t, Rest>&... rest) {
  return joinBytes(joinBytes(first, second), rest...);
}

// `count` copies of one byte.
template <size_t Count>
constexpr std::array<uint8_t, Count> repeatedByte(uint8_t value) {
  std::array<uint8_t, Count> bytes{};
  bytes.fill(value);
  return bytes;
}

// A pattern number (1..255) as the three digits with leading zeros that names and texts carry ("007").
constexpr void putThreeDigits(std::span<uint8_t, 3> place, uint8_t number) {
  place[0] = static_cast<uint8_t>('0' + number / 100);
  place[1] = static_cast<uint8_t>('0' + number / 10 % 10);
  place[2] = static_cast<uint8_t>('0' + number % 10);
}

}  // namespace storage
