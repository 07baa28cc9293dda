#pragma once
// Code page 866, the character set of the program's texts, remarks and log: ASCII in the lower half, Cyrillic
// letters and box drawing in the upper half. The byte values 1..31 and 127 are shown by the VGA's font as the
// usual symbols (smileys, arrows, the house); they map to those symbols so that a screen row reads as it looks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The character a byte stands for. Byte 0 gives U+0000 (an empty cell; cp866ToUtf8 shows it as a blank).
char32_t cp866ToUnicode(uint8_t byte);

// The byte that stands for a character, for every character of the table above (the inverse of
// cp866ToUnicode: unicodeToCp866(cp866ToUnicode(b)) == b for all b). ASCII control characters other than
// U+0000 have no byte here, since their bytes show symbols.
std::optional<uint8_t> unicodeToCp866(char32_t character);

// One row of text-screen cells (or any CP866 text) in UTF-8; empty cells become blanks.
std::string cp866ToUtf8(std::string_view bytes);

// Splits UTF-8 into code points; nothing when the text is not well-formed UTF-8 (overlong forms, surrogates
// and values beyond U+10FFFF included).
std::optional<std::u32string> decodeUtf8(std::string_view text);

// Appends one code point in UTF-8.
void appendUtf8(std::string& out, char32_t character);

}  // namespace platform
