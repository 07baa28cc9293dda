#include "platform/host/sdl/sdl_keyboard.hpp"

#include <SDL_keyboard.h>

#include <string_view>

#include "platform/host/cp866.hpp"

namespace platform {

namespace {

struct ScanEntry {
  SDL_Scancode scancode;
  uint8_t scanCode;
};

// The keys of a PC keyboard by position. The keypad's keys have the codes of their own positions; the grey
// cursor block shares them, as INT 16h function 00h reports both alike.
constexpr ScanEntry scanTable[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},    {SDL_SCANCODE_1, 0x02},         {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},         {SDL_SCANCODE_4, 0x05},         {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},         {SDL_SCANCODE_7, 0x08},         {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},         {SDL_SCANCODE_0, 0x0B},         {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},    {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},         {SDL_SCANCODE_W, 0x11},         {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},         {SDL_SCANCODE_T, 0x14},         {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},         {SDL_SCANCODE_I, 0x17},         {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},         {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},    {SDL_SCANCODE_LCTRL, 0x1D},     {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},         {SDL_SCANCODE_D, 0x20},         {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},         {SDL_SCANCODE_H, 0x23},         {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},         {SDL_SCANCODE_L, 0x26},         {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29},    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_NONUSHASH, 0x2B}, {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},         {SDL_SCANCODE_C, 0x2E},         {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},         {SDL_SCANCODE_N, 0x31},         {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},     {SDL_SCANCODE_PERIOD, 0x34},    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},    {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},     {SDL_SCANCODE_CAPSLOCK, 0x3A},  {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},        {SDL_SCANCODE_F3, 0x3D},        {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},        {SDL_SCANCODE_F6, 0x40},        {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},        {SDL_SCANCODE_F9, 0x43},        {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},      {SDL_SCANCODE_KP_9, 0x49},      {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},      {SDL_SCANCODE_KP_5, 0x4C},      {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},   {SDL_SCANCODE_KP_1, 0x4F},      {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},      {SDL_SCANCODE_KP_0, 0x52},      {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56}, {SDL_SCANCODE_F11, 0x57},  {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_KP_ENTER, 0x1C},  {SDL_SCANCODE_RCTRL, 0x1D},     {SDL_SCANCODE_KP_DIVIDE, 0x35},
    {SDL_SCANCODE_RALT, 0x38},      {SDL_SCANCODE_HOME, 0x47},      {SDL_SCANCODE_UP, 0x48},
    {SDL_SCANCODE_PAGEUP, 0x49},    {SDL_SCANCODE_LEFT, 0x4B},      {SDL_SCANCODE_RIGHT, 0x4D},
    {SDL_SCANCODE_END, 0x4F},       {SDL_SCANCODE_DOWN, 0x50},      {SDL_SCANCODE_PAGEDOWN, 0x51},
    {SDL_SCANCODE_INSERT, 0x52},    {SDL_SCANCODE_DELETE, 0x53},
};

constexpr PcKey noKey{0, 0};

// A key that means the same on every layout, as INT 16h function 00h gives it plain, with Shift, with Ctrl
// and with Alt. The combinations that only the enhanced functions (10h, 11h) report (Ctrl+Up, Alt+Enter,
// F11, ...) are discarded by function 00h, as here: they give no key.
struct LayoutFreeKey {
  SDL_Scancode scancode;
  PcKey plain;
  PcKey shifted;
  PcKey withCtrl;
  PcKey withAlt;
};

constexpr PcKey extended(uint8_t scanCode) { return {scanCode, 0}; }

constexpr LayoutFreeKey layoutFreeKeys[] = {
    {SDL_SCANCODE_RETURN, pc_key::enter, pc_key::enter, {0x1C, 10}, noKey},
    {SDL_SCANCODE_KP_ENTER, pc_key::enter, pc_key::enter, {0x1C, 10}, noKey},
    {SDL_SCANCODE_ESCAPE, pc_key::escape, pc_key::escape, pc_key::escape, noKey},
    {SDL_SCANCODE_BACKSPACE, pc_key::backspace, pc_key::backspace, {0x0E, 127}, noKey},
    {SDL_SCANCODE_TAB, pc_key::tab, extended(0x0F), noKey, noKey},
    {SDL_SCANCODE_F1, extended(0x3B), extended(0x54), extended(0x5E), extended(0x68)},
    {SDL_SCANCODE_F2, extended(0x3C), extended(0x55), extended(0x5F), extended(0x69)},
    {SDL_SCANCODE_F3, extended(0x3D), extended(0x56), extended(0x60), extended(0x6A)},
    {SDL_SCANCODE_F4, extended(0x3E), extended(0x57), extended(0x61), extended(0x6B)},
    {SDL_SCANCODE_F5, extended(0x3F), extended(0x58), extended(0x62), extended(0x6C)},
    {SDL_SCANCODE_F6, extended(0x40), extended(0x59), extended(0x63), extended(0x6D)},
    {SDL_SCANCODE_F7, extended(0x41), extended(0x5A), extended(0x64), extended(0x6E)},
    {SDL_SCANCODE_F8, extended(0x42), extended(0x5B), extended(0x65), extended(0x6F)},
    {SDL_SCANCODE_F9, extended(0x43), extended(0x5C), extended(0x66), extended(0x70)},
    {SDL_SCANCODE_F10, extended(0x44), extended(0x5D), extended(0x67), extended(0x71)},
    {SDL_SCANCODE_F11, noKey, noKey, noKey, noKey},
    {SDL_SCANCODE_F12, noKey, noKey, noKey, noKey},
    {SDL_SCANCODE_HOME, pc_key::home, pc_key::home, extended(0x77), noKey},
    {SDL_SCANCODE_UP, pc_key::up, pc_key::up, noKey, noKey},
    {SDL_SCANCODE_PAGEUP, pc_key::pageUp, pc_key::pageUp, extended(0x84), noKey},
    {SDL_SCANCODE_LEFT, pc_key::left, pc_key::left, extended(0x73), noKey},
    {SDL_SCANCODE_RIGHT, pc_key::right, pc_key::right, extended(0x74), noKey},
    {SDL_SCANCODE_END, pc_key::end, pc_key::end, extended(0x75), noKey},
    {SDL_SCANCODE_DOWN, pc_key::down, pc_key::down, noKey, noKey},
    {SDL_SCANCODE_PAGEDOWN, pc_key::pageDown, pc_key::pageDown, extended(0x76), noKey},
    {SDL_SCANCODE_INSERT, extended(0x52), extended(0x52), noKey, noKey},
};

// The keypad's digits without NumLock are the cursor block (5 gives nothing); with NumLock they type.
struct KeypadKey {
  SDL_Scancode scancode;
  SDL_Scancode cursorKey;  // SDL_SCANCODE_UNKNOWN: none
};

constexpr KeypadKey keypadKeys[] = {
    {SDL_SCANCODE_KP_7, SDL_SCANCODE_HOME},     {SDL_SCANCODE_KP_8, SDL_SCANCODE_UP},
    {SDL_SCANCODE_KP_9, SDL_SCANCODE_PAGEUP},   {SDL_SCANCODE_KP_4, SDL_SCANCODE_LEFT},
    {SDL_SCANCODE_KP_5, SDL_SCANCODE_UNKNOWN},  {SDL_SCANCODE_KP_6, SDL_SCANCODE_RIGHT},
    {SDL_SCANCODE_KP_1, SDL_SCANCODE_END},      {SDL_SCANCODE_KP_2, SDL_SCANCODE_DOWN},
    {SDL_SCANCODE_KP_3, SDL_SCANCODE_PAGEDOWN}, {SDL_SCANCODE_KP_0, SDL_SCANCODE_INSERT},
    {SDL_SCANCODE_KP_PERIOD, SDL_SCANCODE_DELETE},
};

// Ctrl with a key that types: the control characters of the US keyboard, by the key's position.
PcKey ctrlKey(uint8_t scanCode, char usCharacter) {
  if (usCharacter >= 'a' && usCharacter <= 'z') return {scanCode, static_cast<uint8_t>(usCharacter - 'a' + 1)};
  switch (usCharacter) {
    case '[': return {scanCode, 0x1B};
    case '\\': return {scanCode, 0x1C};
    case ']': return {scanCode, 0x1D};
    case '6': return {scanCode, 0x1E};
    case '-': return {scanCode, 0x1F};
    case '2': return {scanCode, 0x00};  // NUL, told apart from an extended key by its scan code 03h
    case ' ': return pc_key::space;
    default: return noKey;
  }
}

// Alt with a key that types: the letters keep their scan code with character 0; the digit row and its two
// signs have codes of their own (78h..83h).
PcKey altKey(uint8_t scanCode, char usCharacter) {
  if (usCharacter >= 'a' && usCharacter <= 'z') return extended(scanCode);
  if (usCharacter >= '1' && usCharacter <= '9') return extended(static_cast<uint8_t>(0x78 + (usCharacter - '1')));
  switch (usCharacter) {
    case '0': return extended(0x81);
    case '-': return extended(0x82);
    case '=': return extended(0x83);
    case ' ': return pc_key::space;
    default: return noKey;
  }
}

// The unshifted character of the US key at a scan code, or 0.
char usCharacterAt(uint8_t scanCode) {
  constexpr std::string_view unshifted = "abcdefghijklmnopqrstuvwxyz1234567890-=[]\\;',./` ";
  for (const char c : unshifted) {
    const std::optional<PcKey> key = pcKeyForAscii(static_cast<char32_t>(c));
    if (key && key->scanCode == scanCode) return c;
  }
  return 0;
}

bool isModifierOrLock(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: case SDL_SCANCODE_LGUI: case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_CAPSLOCK: case SDL_SCANCODE_NUMLOCKCLEAR: case SDL_SCANCODE_SCROLLLOCK:
    case SDL_SCANCODE_MODE:
      return true;
    default:
      return false;
  }
}

const LayoutFreeKey* layoutFreeKey(SDL_Scancode scancode) {
  for (const LayoutFreeKey& key : layoutFreeKeys) {
    if (key.scancode == scancode) return &key;
  }
  return nullptr;
}

}  // namespace

uint8_t pcScanCode(int sdlScancode) {
  for (const ScanEntry& entry : scanTable) {
    if (entry.scancode == sdlScancode) return entry.scanCode;
  }
  return 0;
}

std::optional<PcKey> SdlKeyboard::keyPressed(int sdlScancode, uint16_t modifiers) {
  if (sdlScancode <= SDL_SCANCODE_UNKNOWN || sdlScancode >= SDL_NUM_SCANCODES) return std::nullopt;
  const auto scancode = static_cast<SDL_Scancode>(sdlScancode);
  if (isModifierOrLock(scancode)) return std::nullopt;
  pendingScanCode_ = 0;
  textAnswered_ = true;

  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  // The right Alt is AltGr on most layouts, which types characters of its own: it goes the way of text.
  const bool alt = (modifiers & KMOD_LALT) != 0;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  if (ctrl && alt) return std::nullopt;  // the BIOS gives no key for Ctrl+Alt combinations

  SDL_Scancode effective = scancode;
  for (const KeypadKey& keypad : keypadKeys) {
    if (keypad.scancode != scancode) continue;
    if ((modifiers & KMOD_NUM) != 0 && !ctrl && !alt) {
      pendingScanCode_ = pcScanCode(scancode);
      textAnswered_ = false;
      return std::nullopt;
    }
    if (keypad.cursorKey == SDL_SCANCODE_UNKNOWN) return std::nullopt;
    effective = keypad.cursorKey;
  }
  if (effective == SDL_SCANCODE_DELETE) {
    if (ctrl || alt) return std::nullopt;
    return extended(0x53);
  }

  if (const LayoutFreeKey* key = layoutFreeKey(effective)) {
    const PcKey pair = alt ? key->withAlt : ctrl ? key->withCtrl : shift ? key->shifted : key->plain;
    if (pair == noKey) return std::nullopt;
    return pair;
  }

  const uint8_t scanCode = pcScanCode(scancode);
  if (ctrl || alt) {
    const char us = usCharacterAt(scanCode);
    const PcKey pair = scanCode == 0 ? noKey : ctrl ? ctrlKey(scanCode, us) : altKey(scanCode, us);
    if (pair == noKey) return std::nullopt;
    return pair;
  }
  pendingScanCode_ = scanCode;
  textAnswered_ = false;
  return std::nullopt;
}

std::vector<PcKey> SdlKeyboard::textTyped(std::string_view utf8) {
  std::vector<PcKey> keys;
  const bool answered = textAnswered_;
  uint8_t scanCode = pendingScanCode_;
  textAnswered_ = false;
  pendingScanCode_ = 0;
  if (answered) return keys;
  const std::optional<std::u32string> text = decodeUtf8(utf8);
  if (!text) return keys;
  for (const char32_t c : *text) {
    const std::optional<uint8_t> byte = unicodeToCp866(c);
    // Bytes below 20h and 7Fh stand for symbols in the font, but as keys they would be control keys
    // (Ctrl+A and the like), which typing a symbol must not give.
    if (!byte || *byte < 0x20 || *byte == 0x7F) continue;
    if (scanCode == 0) {
      const std::optional<PcKey> us = pcKeyForAscii(c);
      if (us) scanCode = us->scanCode;
    }
    keys.push_back({scanCode, *byte});
    scanCode = 0;  // further characters of one text came from no key of their own
  }
  return keys;
}

}  // namespace platform
