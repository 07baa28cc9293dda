#pragma once
// The program's screen texts are CP866 bytes. They are written as UTF-8 literals, so that frames and Cyrillic
// read in the source as they stand on the screen, and turned into CP866 while compiling: a character the code
// page does not hold, or a line too long for its row, stops the build.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace screen {

// The CP866 byte of one code point, or -1.
constexpr int cp866Byte(char32_t c) {
  if (c < 0x80) return static_cast<int>(c);
  if (c >= U'А' && c <= U'п') return static_cast<int>(0x80 + (c - U'А'));  // capital A .. small p
  if (c >= U'р' && c <= U'я') return static_cast<int>(0xE0 + (c - U'р'));  // small r .. small ya
  switch (c) {
    case U'Ё': return 0xF0;
    case U'ё': return 0xF1;
    case U'№': return 0xFC;
    case U'↑': return 0x18;
    case U'↓': return 0x19;
    case U'▲': return 0x1E;
    case U'▼': return 0x1F;
    default: break;
  }
  // Shades, single and double frames and blocks, 0xB0..0xDF.
  constexpr char32_t drawing[48] = {
      U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
      U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
      U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀'};
  for (int k = 0; k < 48; ++k) {
    if (drawing[k] == c) return 0xB0 + k;
  }
  return -1;
}

// Not constexpr: reaching it while compiling stops the build at the offending literal.
inline void characterNotInCp866() {}

// A CP866 text of at most N bytes.
template <std::size_t N>
struct Cp866Text {
  std::array<uint8_t, N> bytes{};
  std::size_t length = 0;
  constexpr std::span<const uint8_t> view() const { return {bytes.data(), length}; }
  constexpr std::size_t size() const { return length; }
};

// Decodes a UTF-8 literal into at most `capacity` CP866 bytes at `out` and returns how many it wrote. Meant for
// compile time: a character outside the code page, or a text longer than `capacity`, stops the build there.
template <std::size_t N>
constexpr std::size_t decodeToCp866(const char8_t (&utf8)[N], uint8_t* out, std::size_t capacity) {
  std::size_t length = 0;
  std::size_t i = 0;
  while (i + 1 < N) {  // the literal's NUL is not part of the text
    const auto lead = static_cast<uint8_t>(utf8[i]);
    char32_t c = lead;
    std::size_t extra = 0;
    if (lead >= 0x80) {
      if ((lead & 0xE0) == 0xC0) {
        c = lead & 0x1F;
        extra = 1;
      } else if ((lead & 0xF0) == 0xE0) {
        c = lead & 0x0F;
        extra = 2;
      } else {
        characterNotInCp866();
      }
    }
    for (std::size_t k = 1; k <= extra; ++k) c = (c << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    i += extra + 1;
    const int byte = cp866Byte(c);
    if (byte < 0 || length == capacity) {
      characterNotInCp866();
      break;
    }
    out[length++] = static_cast<uint8_t>(byte);
  }
  return length;
}

// consteval: a literal with a character outside the code page does not compile.
template <std::size_t N>
consteval Cp866Text<N> cp866(const char8_t (&utf8)[N]) {
  Cp866Text<N> text;
  text.length = decodeToCp866(utf8, text.bytes.data(), N);
  return text;
}

// A line of at most one row of the grid, so that a page or a panel is a table of lines of one type.
inline constexpr std::size_t textLineCapacity = 80;
using TextLine = Cp866Text<textLineCapacity>;

template <std::size_t N>
consteval TextLine textLine(const char8_t (&utf8)[N]) {
  TextLine line;
  line.length = decodeToCp866(utf8, line.bytes.data(), textLineCapacity);
  return line;
}

}  // namespace screen
