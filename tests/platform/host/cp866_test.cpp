/*
 * Checks the conversion between CP866 bytes and Unicode in both directions, and the UTF-8 encoder
 * and decoder. A round trip over the whole byte range shows that the two directions agree; a table
 * of known pairs then pins the values, since two directions could agree on a wrong character.
 */
#include "platform/host/cp866.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace platform {
namespace {

TEST(Cp866, EveryByteComesBackFromItsCharacter) {
  std::set<char32_t> characters;
  // The counter is wider than a byte, because a `uint8_t` would wrap to 0 and never reach 256.
  for (unsigned b = 0; b < 256; ++b) {
    const char32_t c = cp866ToUnicode(static_cast<uint8_t>(b));
    characters.insert(c);
    EXPECT_EQ(unicodeToCp866(c), static_cast<uint8_t>(b)) << b;
  }
  EXPECT_EQ(characters.size(), 256u);
}

struct KnownCase {
  uint8_t byte;
  char32_t character;
};

void PrintTo(const KnownCase& c, std::ostream* os) { *os << "byte " << static_cast<int>(c.byte); }

class Cp866Known : public ::testing::TestWithParam<KnownCase> {};

TEST_P(Cp866Known, MapsBothWays) {
  EXPECT_EQ(cp866ToUnicode(GetParam().byte), GetParam().character);
  EXPECT_EQ(unicodeToCp866(GetParam().character), GetParam().byte);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Cp866Known,
    ::testing::Values(KnownCase{0x41, U'A'}, KnownCase{0x7E, U'~'}, KnownCase{0x80, U'А'}, KnownCase{0x9F, U'Я'},
                      KnownCase{0xA0, U'а'}, KnownCase{0xAF, U'п'}, KnownCase{0xE0, U'р'}, KnownCase{0xEF, U'я'},
                      KnownCase{0xF0, U'Ё'}, KnownCase{0xF1, U'ё'}, KnownCase{0xB0, U'░'}, KnownCase{0xB3, U'│'},
                      KnownCase{0xC4, U'─'}, KnownCase{0xC9, U'╔'}, KnownCase{0xCD, U'═'}, KnownCase{0xBB, U'╗'},
                      KnownCase{0xDB, U'█'}, KnownCase{0xF8, U'°'}, KnownCase{0xFC, U'№'},
                      KnownCase{0xFF, U'\u00A0'}, KnownCase{0x01, U'☺'}, KnownCase{0x7F, U'⌂'}));

// Bytes 0x01 and 0x7F stand for the glyphs ☺ and ⌂, so the control characters with those numbers
// have no byte of their own.
TEST(Cp866, CharactersOutsideTheTableHaveNoByte) {
  for (const char32_t c : {U'\u0001', U'\n', U'\u007F', U'é', U'€', U'ß', U'\U0001F600'}) {
    EXPECT_FALSE(unicodeToCp866(c)) << static_cast<unsigned>(c);
  }
}

TEST(Cp866, RowBecomesUtf8WithEmptyCellsBlank) {
  // The length is passed explicitly because the row holds a zero byte, where a plain C string
  // would end. `sizeof row - 1` drops just the closing terminator.
  constexpr char row[] = "\xC9\xCD\xBB Hi \x8F\xE0\xA8\xA2\xA5\xE2\0!";
  EXPECT_EQ(cp866ToUtf8(std::string(row, sizeof row - 1)), "╔═╗ Hi Привет !");
  EXPECT_EQ(cp866ToUtf8(""), "");
}

TEST(Utf8, DecodesAndEncodesEveryLength) {
  const std::u32string characters = {U'a', U'ж', U'╔', U'\U0001F600'};
  std::string text;
  for (const char32_t c : characters) appendUtf8(text, c);
  EXPECT_EQ(text, "aж╔\U0001F600");
  EXPECT_EQ(decodeUtf8(text), characters);
}

// In order: a stray continuation byte, a cut sequence, two overlong forms, a surrogate, a value
// above U+10FFFF, a five-byte form, and a cut sequence after good text.
TEST(Utf8, RefusesMalformedText) {
  for (const char* bad : {"\x80", "\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                          "\xF8\x88\x80\x80\x80", "a\xE2\x82"}) {
    EXPECT_FALSE(decodeUtf8(bad)) << bad;
  }
}

}  // namespace
}  // namespace platform
