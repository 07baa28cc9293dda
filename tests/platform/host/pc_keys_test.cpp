/*
 * Checks the lookups that turn a key name or a character code into a PcKey, a scan code paired
 * with a character, and the packing of that pair into one BIOS word. Two parameterized suites
 * compare chosen rows, and their PrintTo overloads label a failing row. The plain tests then sweep
 * whole ranges and try inputs that must give no key. The tests share no state and can run in any
 * order.
 */
#include "platform/host/pc_keys.hpp"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

struct NamedCase {
  const char* name;
  PcKey key;
};

void PrintTo(const NamedCase& c, std::ostream* os) { *os << c.name; }

class NamedKey : public ::testing::TestWithParam<NamedCase> {};

TEST_P(NamedKey, HasTheBiosPair) {
  EXPECT_EQ(pcKeyForName(GetParam().name), GetParam().key);
  std::string upper = GetParam().name;
  // std::toupper is undefined for negative values, so the char goes through unsigned char first.
  // "PgUp" becomes "PGUP" and must still find the same key.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(pcKeyForName(upper), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, NamedKey,
    ::testing::Values(NamedCase{"Enter", {0x1C, 13}}, NamedCase{"Esc", {0x01, 27}},
                      NamedCase{"Backspace", {0x0E, 8}}, NamedCase{"Tab", {0x0F, 9}},
                      NamedCase{"Space", {0x39, 32}}, NamedCase{"F1", {0x3B, 0}}, NamedCase{"F5", {0x3F, 0}},
                      NamedCase{"F6", {0x40, 0}}, NamedCase{"F9", {0x43, 0}}, NamedCase{"F10", {0x44, 0}},
                      NamedCase{"Home", {0x47, 0}}, NamedCase{"Up", {0x48, 0}}, NamedCase{"PgUp", {0x49, 0}},
                      NamedCase{"Left", {0x4B, 0}}, NamedCase{"Right", {0x4D, 0}}, NamedCase{"End", {0x4F, 0}},
                      NamedCase{"Down", {0x50, 0}}, NamedCase{"PgDn", {0x51, 0}}));

TEST(NamedKeys, FunctionKeysRunInOrderAndUnknownNamesHaveNone) {
  for (int n = 1; n <= 10; ++n) {
    // The ten scan codes are consecutive: n = 1 gives 0x3B and n = 10 gives 0x44.
    EXPECT_EQ(pcKeyForName("F" + std::to_string(n)), (PcKey{static_cast<uint8_t>(0x3A + n), 0})) << n;
  }
  // A name must match as a whole: "Enterx" fails, "PageUp" is not the spelling "PgUp", and a plain
  // letter is no name.
  for (const char* name : {"F0", "F11", "", "Enterx", "a", "PageUp"}) EXPECT_FALSE(pcKeyForName(name)) << name;
  // The 13 names above that are not function keys and F1 to F10 make 23, so a name added to the
  // table fails here until the count follows.
  EXPECT_EQ(namedPcKeys().size(), 23u);
}

struct AsciiCase {
  char character;
  uint8_t scanCode;
};

// Printed as a number because the table holds control characters such as backspace and Esc.
void PrintTo(const AsciiCase& c, std::ostream* os) { *os << static_cast<int>(c.character); }

class AsciiKey : public ::testing::TestWithParam<AsciiCase> {};

TEST_P(AsciiKey, HasItsUsKeyboardScanCode) {
  EXPECT_EQ(pcKeyForAscii(static_cast<unsigned char>(GetParam().character)),
            (PcKey{GetParam().scanCode, static_cast<uint8_t>(GetParam().character)}));
}

INSTANTIATE_TEST_SUITE_P(
    Characters, AsciiKey,
    ::testing::Values(AsciiCase{'a', 0x1E}, AsciiCase{'A', 0x1E}, AsciiCase{'>', 0x34}, AsciiCase{'.', 0x34},
                      AsciiCase{'q', 0x10}, AsciiCase{'P', 0x19}, AsciiCase{'z', 0x2C}, AsciiCase{'M', 0x32},
                      AsciiCase{'1', 0x02}, AsciiCase{'!', 0x02}, AsciiCase{'0', 0x0B}, AsciiCase{')', 0x0B},
                      AsciiCase{'-', 0x0C}, AsciiCase{'_', 0x0C}, AsciiCase{'=', 0x0D}, AsciiCase{'+', 0x0D},
                      AsciiCase{'[', 0x1A}, AsciiCase{'}', 0x1B}, AsciiCase{';', 0x27}, AsciiCase{'"', 0x28},
                      AsciiCase{'`', 0x29}, AsciiCase{'~', 0x29}, AsciiCase{'\\', 0x2B}, AsciiCase{'|', 0x2B},
                      AsciiCase{',', 0x33}, AsciiCase{'?', 0x35}, AsciiCase{' ', 0x39}, AsciiCase{'\r', 0x1C},
                      AsciiCase{'\t', 0x0F}, AsciiCase{'\b', 0x0E}, AsciiCase{'\x1B', 0x01}));

// The unshifted and shifted character of each key of the US layout share the key's scan code.
TEST(AsciiKeys, ShiftedSignsShareTheirKey) {
  const std::string plain = "`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./";
  const std::string shifted = "~!@#$%^&*()_+QWERTYUIOP{}|ASDFGHJKL:\"ZXCVBNM<>?";
  // The loop indexes both strings by the length of the first, so unequal lengths must stop the
  // test here.
  ASSERT_EQ(plain.size(), shifted.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(pcKeyForAscii(static_cast<unsigned char>(plain[i]))->scanCode,
              pcKeyForAscii(static_cast<unsigned char>(shifted[i]))->scanCode)
        << plain[i] << shifted[i];
  }
  for (char32_t c = 32; c < 127; ++c) {
    const std::optional<PcKey> key = pcKeyForAscii(c);
    // Stops the test before the empty optional would be dereferenced below.
    ASSERT_TRUE(key);
    EXPECT_EQ(key->character, c);
    EXPECT_NE(key->scanCode, 0);
  }
  // Line feed (10) has no key although carriage return (13) has one, and 0xE9 lies beyond ASCII.
  for (const char32_t c : {char32_t{0}, char32_t{1}, char32_t{10}, char32_t{127}, char32_t{0xE9}}) {
    EXPECT_FALSE(pcKeyForAscii(c)) << static_cast<unsigned>(c);
  }
}

// 0x1C shifted up eight bits, with 13 (0x0D) in the low byte, gives 0x1C0D.
TEST(BiosKeyWord, PutsTheScanCodeHigh) { EXPECT_EQ(biosKeyWord({0x1C, 13}), 0x1C0D); }

}  // namespace
}  // namespace platform
