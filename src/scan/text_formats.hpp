#pragma once
// The small texts every output of the scanner shares: times in the recording, pattern numbers, and the quoting
// that CSV and JSON need.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace scan {

// The end of block `block` in seconds with milliseconds ("1.042"): block b ends at sample 256 (b + 1) after
// the first block's first sample (0 unless the blocks start on comparison mode's grid), and 6144 samples make
// a second, rounded to the nearest millisecond.
std::string blockEndTime(uint32_t block, uint64_t firstSample = 0);

// Milliseconds from the recording's start to the end of block `block`.
uint64_t blockEndMilliseconds(uint32_t block, uint64_t firstSample = 0);

// Milliseconds as seconds with three decimals.
std::string millisecondsText(uint64_t ms);

// The text padded with blanks to `width` columns, after it (alignLeft) or before it (alignRight).
std::string alignLeft(const std::string& text, std::size_t width);
std::string alignRight(const std::string& text, std::size_t width);

// A pattern number as the program writes it in names and texts: three digits with leading zeros.
std::string threeDigits(uint8_t number);

// One CSV field: quoted (quotes doubled) when it holds a comma, a quote or a line break, else as it is.
std::string csvField(std::string_view text);

// The columns a UTF-8 text takes on a terminal: one per character (the remarks' characters and most file
// names' are one column wide).
std::size_t displayColumns(std::string_view utf8);

// A file name for the aligned table: control characters (a newline in a host name would break a row in two)
// become "\n", "\t" or "\xHH", as a shell or a C string would show them.
std::string tableText(std::string_view text);

// A JSON string literal. Bytes that are not well-formed UTF-8 (a host file name may hold any bytes) become
// U+FFFD, so that the output always parses.
std::string jsonString(std::string_view text);

}  // namespace scan
