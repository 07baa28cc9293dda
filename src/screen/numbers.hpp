#pragma once
// Unsigned 16-bit numbers as text: decimal (and, for the card's port and channels, hexadecimal) digits, most
// significant first, after as many fill characters as the minimum width asks for. A value with more digits
// than the width is written whole; 0 is the single digit 0.

#include <cstdint>
#include <span>

#include "screen/screen_state.hpp"

namespace screen {

// Writes the digits into `place` after "0" fill up to `width`, and returns the part of `place` after the
// last character written. Characters that would not fit in `place` are not written.
std::span<uint8_t> formatNumberZero(uint16_t value, uint8_t width, std::span<uint8_t> place);
// The same with blanks as the fill.
std::span<uint8_t> formatNumberSpace(uint16_t value, uint8_t width, std::span<uint8_t> place);

// Teletypes the number in light grey at the text cursor, blanks first up to the width.
void printNumber(const ScreenState& screen, uint16_t value, uint8_t width);
void printHexNumber(const ScreenState& screen, uint16_t value, uint8_t width);

// formatNumberSpace into the state's NumberText, then writeText of what it holds: the values that the screens
// show in a field of fixed width (threshold, volumes, counters, pattern numbers).
void writeNumberSpace(ScreenState& screen, uint8_t row, uint8_t column, uint8_t attribute, uint16_t value,
                      uint8_t width);

}  // namespace screen
