#include "platform/host/sdl/sdl_keyboard.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// A key press as SDL reports it (SDL_KEYDOWN), followed by the text it types (SDL_TEXTINPUT), if any.
struct Press {
  SDL_Scancode scancode;
  uint16_t modifiers;
  const char* text;  // nullptr: the press types nothing
};

std::vector<PcKey> typeOne(SdlKeyboard& keyboard, const Press& press) {
  SDL_Event down{};
  down.type = SDL_KEYDOWN;
  down.key.keysym.scancode = press.scancode;
  down.key.keysym.mod = press.modifiers;
  std::vector<PcKey> keys;
  if (auto key = keyboard.keyPressed(down.key.keysym.scancode, down.key.keysym.mod)) keys.push_back(*key);
  if (press.text != nullptr) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", press.text);
    for (const PcKey& key : keyboard.textTyped(text.text.text)) keys.push_back(key);
  }
  return keys;
}

struct KeyCase {
  const char* what;
  Press press;
  std::vector<PcKey> expected;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.what; }

class PcKeyPairs : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PcKeyPairs, AreThoseOfTheKeyboardBios) {
  SdlKeyboard keyboard;
  EXPECT_EQ(typeOne(keyboard, GetParam().press), GetParam().expected) << GetParam().what;
}

constexpr uint16_t none = KMOD_NONE;
constexpr uint16_t shift = KMOD_LSHIFT;
constexpr uint16_t ctrl = KMOD_LCTRL;
constexpr uint16_t alt = KMOD_LALT;
constexpr uint16_t numLock = KMOD_NUM;

INSTANTIATE_TEST_SUITE_P(
    Keys, PcKeyPairs,
    ::testing::Values(
        // The keys that mean the same on every layout, pressed plain.
        KeyCase{"Enter", {SDL_SCANCODE_RETURN, none, nullptr}, {{0x1C, 13}}},
        KeyCase{"keypad Enter", {SDL_SCANCODE_KP_ENTER, none, nullptr}, {{0x1C, 13}}},
        KeyCase{"Esc", {SDL_SCANCODE_ESCAPE, none, nullptr}, {{0x01, 27}}},
        KeyCase{"Backspace", {SDL_SCANCODE_BACKSPACE, none, nullptr}, {{0x0E, 8}}},
        KeyCase{"Tab", {SDL_SCANCODE_TAB, none, nullptr}, {{0x0F, 9}}},
        KeyCase{"F1", {SDL_SCANCODE_F1, none, nullptr}, {{0x3B, 0}}},
        KeyCase{"F5", {SDL_SCANCODE_F5, none, nullptr}, {{0x3F, 0}}},
        KeyCase{"F10", {SDL_SCANCODE_F10, none, nullptr}, {{0x44, 0}}},
        KeyCase{"Home", {SDL_SCANCODE_HOME, none, nullptr}, {{0x47, 0}}},
        KeyCase{"Up", {SDL_SCANCODE_UP, none, nullptr}, {{0x48, 0}}},
        KeyCase{"PgUp", {SDL_SCANCODE_PAGEUP, none, nullptr}, {{0x49, 0}}},
        KeyCase{"Left", {SDL_SCANCODE_LEFT, none, nullptr}, {{0x4B, 0}}},
        KeyCase{"Right", {SDL_SCANCODE_RIGHT, none, nullptr}, {{0x4D, 0}}},
        KeyCase{"End", {SDL_SCANCODE_END, none, nullptr}, {{0x4F, 0}}},
        KeyCase{"Down", {SDL_SCANCODE_DOWN, none, nullptr}, {{0x50, 0}}},
        KeyCase{"PgDn", {SDL_SCANCODE_PAGEDOWN, none, nullptr}, {{0x51, 0}}},
        KeyCase{"Delete", {SDL_SCANCODE_DELETE, none, nullptr}, {{0x53, 0}}},
        // With Shift and Ctrl, as INT 16h function 00h translates them.
        KeyCase{"Shift+Tab", {SDL_SCANCODE_TAB, shift, nullptr}, {{0x0F, 0}}},
        KeyCase{"Shift+F1", {SDL_SCANCODE_F1, shift, nullptr}, {{0x54, 0}}},
        KeyCase{"Ctrl+F10", {SDL_SCANCODE_F10, ctrl, nullptr}, {{0x67, 0}}},
        KeyCase{"Alt+F2", {SDL_SCANCODE_F2, alt, nullptr}, {{0x69, 0}}},
        KeyCase{"Shift+Up", {SDL_SCANCODE_UP, shift, nullptr}, {{0x48, 0}}},
        KeyCase{"Ctrl+Enter", {SDL_SCANCODE_RETURN, ctrl, nullptr}, {{0x1C, 10}}},
        KeyCase{"Ctrl+Backspace", {SDL_SCANCODE_BACKSPACE, ctrl, nullptr}, {{0x0E, 127}}},
        KeyCase{"Ctrl+Home", {SDL_SCANCODE_HOME, ctrl, nullptr}, {{0x77, 0}}},
        KeyCase{"Ctrl+PgDn", {SDL_SCANCODE_PAGEDOWN, ctrl, nullptr}, {{0x76, 0}}},
        KeyCase{"Ctrl+Left", {SDL_SCANCODE_LEFT, ctrl, nullptr}, {{0x73, 0}}},
        // Combinations that only the enhanced keyboard functions report give nothing.
        KeyCase{"Ctrl+Up", {SDL_SCANCODE_UP, ctrl, nullptr}, {}},
        KeyCase{"F11", {SDL_SCANCODE_F11, none, nullptr}, {}},
        KeyCase{"Alt+Enter", {SDL_SCANCODE_RETURN, alt, nullptr}, {}},
        // Keys that type come with their text; the scan code is the key's.
        KeyCase{"a", {SDL_SCANCODE_A, none, "a"}, {{0x1E, 'a'}}},
        KeyCase{"Shift+a", {SDL_SCANCODE_A, shift, "A"}, {{0x1E, 'A'}}},
        KeyCase{"Space", {SDL_SCANCODE_SPACE, none, " "}, {{0x39, ' '}}},
        KeyCase{"digit 7", {SDL_SCANCODE_7, none, "7"}, {{0x08, '7'}}},
        KeyCase{"Shift+.", {SDL_SCANCODE_PERIOD, shift, ">"}, {{0x34, '>'}}},
        KeyCase{"Shift+=", {SDL_SCANCODE_EQUALS, shift, "+"}, {{0x0D, '+'}}},
        KeyCase{"]", {SDL_SCANCODE_RIGHTBRACKET, none, "]"}, {{0x1B, ']'}}},
        // A Russian layout: the key right of L types the small zhe, CP866 A6h.
        KeyCase{"Cyrillic zhe", {SDL_SCANCODE_SEMICOLON, none, "\xD0\xB6"}, {{0x27, 0xA6}}},
        KeyCase{"Cyrillic capital ya", {SDL_SCANCODE_Z, shift, "\xD0\xAF"}, {{0x2C, 0x9F}}},
        KeyCase{"Cyrillic small yo", {SDL_SCANCODE_GRAVE, none, "\xD1\x91"}, {{0x29, 0xF1}}},
        // A French layout: the key at the US Q types a.
        KeyCase{"AZERTY a", {SDL_SCANCODE_Q, none, "a"}, {{0x10, 'a'}}},
        // Text that CP866 does not have types nothing; nor does a symbol that would read as a control key.
        KeyCase{"euro sign", {SDL_SCANCODE_E, KMOD_RALT, "\xE2\x82\xAC"}, {}},
        KeyCase{"smiley", {SDL_SCANCODE_1, KMOD_RALT, "\xE2\x98\xBA"}, {}},
        // Ctrl and Alt with the typing keys, by the key's place on the US keyboard; their text is dropped.
        KeyCase{"Ctrl+a", {SDL_SCANCODE_A, ctrl, "a"}, {{0x1E, 1}}},
        KeyCase{"Ctrl+Shift+z", {SDL_SCANCODE_Z, ctrl | shift, nullptr}, {{0x2C, 26}}},
        KeyCase{"Ctrl+[", {SDL_SCANCODE_LEFTBRACKET, ctrl, nullptr}, {{0x1A, 27}}},
        KeyCase{"Ctrl+-", {SDL_SCANCODE_MINUS, ctrl, nullptr}, {{0x0C, 31}}},
        KeyCase{"Ctrl+2", {SDL_SCANCODE_2, ctrl, nullptr}, {{0x03, 0}}},
        KeyCase{"Ctrl+Space", {SDL_SCANCODE_SPACE, ctrl, " "}, {{0x39, ' '}}},
        KeyCase{"Ctrl+;", {SDL_SCANCODE_SEMICOLON, ctrl, nullptr}, {}},
        KeyCase{"Alt+x", {SDL_SCANCODE_X, alt, "x"}, {{0x2D, 0}}},
        KeyCase{"Alt+1", {SDL_SCANCODE_1, alt, nullptr}, {{0x78, 0}}},
        KeyCase{"Alt+0", {SDL_SCANCODE_0, alt, nullptr}, {{0x81, 0}}},
        KeyCase{"Alt+=", {SDL_SCANCODE_EQUALS, alt, nullptr}, {{0x83, 0}}},
        KeyCase{"Ctrl+Alt+Delete", {SDL_SCANCODE_DELETE, ctrl | alt, nullptr}, {}},
        // The keypad: cursor keys without NumLock, digits with it.
        KeyCase{"keypad 8", {SDL_SCANCODE_KP_8, none, nullptr}, {{0x48, 0}}},
        KeyCase{"keypad 1", {SDL_SCANCODE_KP_1, none, nullptr}, {{0x4F, 0}}},
        KeyCase{"keypad 5", {SDL_SCANCODE_KP_5, none, nullptr}, {}},
        KeyCase{"keypad 8, NumLock", {SDL_SCANCODE_KP_8, numLock, "8"}, {{0x48, '8'}}},
        KeyCase{"keypad +", {SDL_SCANCODE_KP_PLUS, none, "+"}, {{0x4E, '+'}}},
        // A modifier alone is no key.
        KeyCase{"Shift", {SDL_SCANCODE_LSHIFT, shift, nullptr}, {}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) {
      std::string name;
      for (const char* c = info.param.what; *c != '\0'; ++c) {
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      }
      return name + "_" + std::to_string(info.index);
    });

TEST(SdlKeyboard, ARepeatedKeyGivesItsPairEachTime) {
  // A held key comes back as further presses with their text, as the keyboard's typematic repeat.
  SdlKeyboard keyboard;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(typeOne(keyboard, {SDL_SCANCODE_K, none, "k"}), (std::vector<PcKey>{{0x25, 'k'}}));
    EXPECT_EQ(typeOne(keyboard, {SDL_SCANCODE_DOWN, none, nullptr}), (std::vector<PcKey>{{0x50, 0}}));
  }
}

TEST(SdlKeyboard, TextWithoutAKeyTakesTheUsScanCodeOrNone) {
  // An input method commits text without a press of its own: ASCII arrives with the US key that types it,
  // other letters with scan code 0, as Alt and the keypad give them.
  SdlKeyboard keyboard;
  EXPECT_EQ(keyboard.textTyped("Hi\xD0\x94!"), (std::vector<PcKey>{{0x23, 'H'}, {0x17, 'i'}, {0, 0x84}, {0x02, '!'}}));
  // The press's scan code goes with the first character only.
  EXPECT_FALSE(keyboard.keyPressed(SDL_SCANCODE_B, none));
  EXPECT_EQ(keyboard.textTyped("\xD0\xB8\xD0\xB8"), (std::vector<PcKey>{{0x30, 0xA8}, {0, 0xA8}}));
  // Malformed UTF-8 types nothing.
  EXPECT_TRUE(keyboard.textTyped("\xC0\xAF").empty());
}

TEST(SdlKeyboard, OnlyTheTextOfAnAnsweredPressIsDropped) {
  SdlKeyboard keyboard;
  ASSERT_TRUE(keyboard.keyPressed(SDL_SCANCODE_C, ctrl));
  EXPECT_TRUE(keyboard.textTyped("c").empty());
  // The next text is typed again.
  EXPECT_EQ(keyboard.textTyped("c"), (std::vector<PcKey>{{0x2E, 'c'}}));
}

TEST(SdlKeyboard, ScanCodesOfThePcKeyboard) {
  EXPECT_EQ(pcScanCode(SDL_SCANCODE_ESCAPE), 0x01);
  EXPECT_EQ(pcScanCode(SDL_SCANCODE_Q), 0x10);
  EXPECT_EQ(pcScanCode(SDL_SCANCODE_M), 0x32);
  EXPECT_EQ(pcScanCode(SDL_SCANCODE_SLASH), 0x35);
  EXPECT_EQ(pcScanCode(SDL_SCANCODE_F12), 0x58);
  EXPECT_EQ(pcScanCode(SDL_SCANCODE_KP_PERIOD), 0x53);
  EXPECT_EQ(pcScanCode(SDL_SCANCODE_AUDIOPLAY), 0);
  // Every key the US table gives a character agrees with the position table.
  for (char32_t c = 'a'; c <= 'z'; ++c) {
    const SDL_Scancode scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a'));
    EXPECT_EQ(pcScanCode(scancode), pcKeyForAscii(c)->scanCode) << static_cast<char>(c);
  }
  // Out of SDL's range: no key, no crash.
  SdlKeyboard keyboard;
  EXPECT_FALSE(keyboard.keyPressed(SDL_NUM_SCANCODES + 5, none));
  EXPECT_FALSE(keyboard.keyPressed(-1, none));
}

}  // namespace
}  // namespace platform
