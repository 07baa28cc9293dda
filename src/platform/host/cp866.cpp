/*
 * Converts text between code page 866, Unicode code points and UTF-8. Printable ASCII maps to
 * itself, and the remaining bytes go through two tables and one constant that serve both
 * directions. For output, `cp866ToUtf8` sends each byte through `cp866ToUnicode` and `appendUtf8`.
 * For input, `decodeUtf8` gives code points, which `unicodeToCp866` takes one at a time.
 */
#include "platform/host/cp866.hpp"

#include <array>
#include <cstddef>

namespace platform {

namespace {

// Bytes 0x00..0x1F: empty, then the glyphs the VGA's character generator draws for the control codes.
constexpr std::array<char32_t, 32> lowSymbols = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00..07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08..0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10..17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18..1F
};

constexpr char32_t houseSymbol = 0x2302;  // byte 0x7F

// Bytes 0x80..0xFF.
constexpr std::array<char32_t, 128> upperHalf = {
    // 80..9F: capital А..Я
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    // A0..AF: small а..п
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C,
    0x043D, 0x043E, 0x043F,
    // B0..DF: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D,
    0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554,
    0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553,
    0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // E0..EF: small р..я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C,
    0x044D, 0x044E, 0x044F,
    // F0..FF: Ё ё Є є Ї ї Ў ў ° ∙ · √ № ¤ ■ and the no-break space
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116,
    0x00A4, 0x25A0, 0x00A0,
};

}  // namespace

// The four ranges cover all 256 bytes, so both table indexes stay in bounds: 0x80 reads entry 0 of
// `upperHalf` and 0xFF reads entry 127.
char32_t cp866ToUnicode(uint8_t byte) {
  if (byte < 0x20) return lowSymbols[byte];
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return houseSymbol;
  return upperHalf[byte - 0x80];
}

std::optional<uint8_t> unicodeToCp866(char32_t character) {
  // Zero is answered here because the search of `lowSymbols` below starts at 1.
  if (character == 0) return uint8_t{0};
  if (character >= 0x20 && character < 0x7F) return static_cast<uint8_t>(character);
  // This drops the control codes 1 to 31 and U+007F. What remains is 0x80 or above and can only be
  // a table symbol.
  if (character < 0x80) return std::nullopt;
  // 160 symbols; a linear search is cheap next to typing speed and keeps one table the only truth.
  if (character == houseSymbol) return uint8_t{0x7F};
  // The index is the byte: U+2665 is found at 3. No code point stands twice in the tables, so the
  // first hit is the only one.
  for (size_t i = 1; i < lowSymbols.size(); ++i) {
    if (lowSymbols[i] == character) return static_cast<uint8_t>(i);
  }
  // U+0430 is found at index 32 and gives byte 0xA0.
  for (size_t i = 0; i < upperHalf.size(); ++i) {
    if (upperHalf[i] == character) return static_cast<uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

// The size of the value picks one to four bytes; each byte after the first carries six bits.
// U+0416 becomes D0 96, and U+2551 becomes E2 95 91. The caller must pass a valid code point, as
// none is rejected here.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string cp866ToUtf8(std::string_view bytes) {
  std::string out;
  // A lower bound: symbols outside ASCII take two or three bytes, so the string may still grow.
  out.reserve(bytes.size());
  for (const char b : bytes) {
    const char32_t c = cp866ToUnicode(static_cast<uint8_t>(b));
    appendUtf8(out, c == 0 ? U' ' : c);
  }
  return out;
}

// Each round reads one sequence: the lead byte sets the length and the top bits, and the following
// bytes add six bits each. One bad sequence discards the whole result.
std::optional<std::u32string> decodeUtf8(std::string_view text) {
  std::u32string out;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<uint8_t>(text[i]);
    size_t length = 0;
    char32_t c = 0;
    // The lowest value that needs this length; anything below it is an overlong form.
    char32_t smallest = 0;
    if (lead < 0x80) {
      length = 1;
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      c = lead & 0x1F;
      smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      c = lead & 0x0F;
      smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      c = lead & 0x07;
      smallest = 0x10000;
    } else {
      // A continuation byte (0x80 to 0xBF) or 0xF8 and above cannot start a sequence.
      return std::nullopt;
    }
    // Checked before the following bytes are read, so a sequence cut off by the end of the text is
    // refused.
    if (i + length > text.size()) return std::nullopt;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      // For D0 96 the lead leaves 0x10, and 0x10 shifted by six with 0x16 added gives 0x416.
      c = (c << 6) | (next & 0x3F);
    }
    // Examples of what fails here: C0 80 gives 0, below 0x80; ED A0 80 gives the surrogate 0xD800;
    // F4 90 80 80 gives 0x110000.
    if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    out.push_back(c);
    i += length;
  }
  return out;
}

}  // namespace platform
