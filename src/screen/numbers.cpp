/*
 * Turns a 16-bit value into digit characters in digitsOf and sends them down one of two paths.
 * formatNumber puts them into a caller's buffer and returns the unused tail, while printDigits
 * teletypes them straight to the screen. writeNumberSpace joins the buffer path to writeText, with
 * the state's numberText as scratch that each call overwrites from its start.
 */
#include "screen/numbers.hpp"

#include <array>

#include "screen/text_output.hpp"

namespace screen {

namespace {

constexpr std::array<uint8_t, 16> digitCharacters{'0', '1', '2', '3', '4', '5', '6', '7',
                                                   '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

// At most 16 digits (radix 2 would need them; the program uses 10 and 16).
struct Digits {
  std::array<uint8_t, 16> characters{};
  uint8_t count = 0;
};

// Repeated division, each remainder the next digit from the right, until the quotient is 0.
Digits digitsOf(uint16_t value, uint16_t radix) {
  std::array<uint8_t, 16> reversed{};
  uint8_t count = 0;
  // The test comes after the first pass, so 0 still yields one digit.
  do {
    reversed[count++] = digitCharacters[value % radix];
    value = static_cast<uint16_t>(value / radix);
  } while (value != 0);
  Digits digits;
  digits.count = count;
  // Remainders come lowest digit first: 305 in radix 10 gives 5, 0, 3, turned round here.
  for (uint8_t i = 0; i < count; ++i) digits.characters[i] = reversed[count - 1 - i];
  return digits;
}

std::span<uint8_t> formatNumber(uint16_t value, uint8_t width, uint8_t fill, std::span<uint8_t> place) {
  const Digits digits = digitsOf(value, 10);
  size_t at = 0;
  // 42 at width 4 has two digits, so two fills go first; when `place` runs out, the low digits are
  // the ones lost.
  for (int i = digits.count; i < width && at < place.size(); ++i) place[at++] = fill;
  for (uint8_t i = 0; i < digits.count && at < place.size(); ++i) place[at++] = digits.characters[i];
  return place.subspan(at);
}

void printDigits(const ScreenState& screen, uint16_t value, uint8_t width, uint16_t radix) {
  const Digits digits = digitsOf(value, radix);
  for (int i = digits.count; i < width; ++i) teletypeChar(screen, ' ');
  for (uint8_t i = 0; i < digits.count; ++i) teletypeChar(screen, digits.characters[i]);
}

}  // namespace

std::span<uint8_t> formatNumberZero(uint16_t value, uint8_t width, std::span<uint8_t> place) {
  return formatNumber(value, width, '0', place);
}

std::span<uint8_t> formatNumberSpace(uint16_t value, uint8_t width, std::span<uint8_t> place) {
  return formatNumber(value, width, ' ', place);
}

void printNumber(const ScreenState& screen, uint16_t value, uint8_t width) { printDigits(screen, value, width, 10); }

void printHexNumber(const ScreenState& screen, uint16_t value, uint8_t width) {
  printDigits(screen, value, width, 16);
}

void writeNumberSpace(ScreenState& screen, uint8_t row, uint8_t column, uint8_t attribute, uint16_t value,
                      uint8_t width) {
  const std::span<uint8_t> rest = formatNumberSpace(value, width, screen.numberText);
  // The tail gives the length: 7 at width 3 leaves 5 of the 8 bytes, so 3 are written.
  const size_t written = screen.numberText.size() - rest.size();
  writeText(screen, row, column, attribute, std::span<const uint8_t>(screen.numberText).first(written));
}

}  // namespace screen
