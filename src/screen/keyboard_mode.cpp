/*
 * Turns a typed character into the byte to store and draws the indicator for the current mode. The
 * 95-entry table is computed once from a list of pairs, and typedByte only indexes it. Neither
 * function keeps the mode: the caller passes it in, and must call showKeyboardMode again after
 * changing it for the indicator to follow.
 */
#include "screen/keyboard_mode.hpp"

#include "screen/colours.hpp"
#include "screen/text_output.hpp"

namespace screen {
namespace {

// Built from the key-to-letter pairs so that each pair can be checked against the typewriter layout; every
// key not listed types itself (space, ! % ( ) * + - the digits = \ and _).
constexpr RussianKeyMap makeRussianKeyMap() {
  RussianKeyMap map{};
  // Identity first: index 0 gets 32, index 94 gets 126, so the pairs below need only name the
  // exceptions.
  for (int k = 0; k < static_cast<int>(map.size()); ++k) map[k] = static_cast<uint8_t>(firstMappedKey + k);
  struct Pair {
    char key;
    uint8_t byte;
  };
  constexpr Pair pairs[] = {
      {'a', 0xE4}, {'b', 0xA8}, {'c', 0xE1}, {'d', 0xA2}, {'e', 0xE3}, {'f', 0xA0}, {'g', 0xAF}, {'h', 0xE0},
      {'i', 0xE8}, {'j', 0xAE}, {'k', 0xAB}, {'l', 0xA4}, {'m', 0xEC}, {'n', 0xE2}, {'o', 0xE9}, {'p', 0xA7},
      {'q', 0xA9}, {'r', 0xAA}, {'s', 0xEB}, {'t', 0xA5}, {'u', 0xA3}, {'v', 0xAC}, {'w', 0xE6}, {'x', 0xE7},
      {'y', 0xAD}, {'z', 0xEF},
      {'A', 0x94}, {'B', 0x88}, {'C', 0x91}, {'D', 0x82}, {'E', 0x93}, {'F', 0x80}, {'G', 0x8F}, {'H', 0x90},
      {'I', 0x98}, {'J', 0x8E}, {'K', 0x8B}, {'L', 0x84}, {'M', 0x9C}, {'N', 0x92}, {'O', 0x99}, {'P', 0x87},
      {'Q', 0x89}, {'R', 0x8A}, {'S', 0x9B}, {'T', 0x85}, {'U', 0x83}, {'V', 0x8C}, {'W', 0x96}, {'X', 0x97},
      {'Y', 0x8D}, {'Z', 0x9F},
      {'[', 0xE5}, {'{', 0x95}, {']', 0xEA}, {'}', 0x9A}, {';', 0xA6}, {':', 0x86}, {'\'', 0xED}, {'"', 0x9D},
      {',', 0xA1}, {'<', 0x81}, {'.', 0xEE}, {'>', 0x9E}, {'`', 0xF1}, {'~', 0xF0}, {'/', 0x2E}, {'?', 0x2C},
      {'@', 0x22}, {'#', 0xFC}, {'$', 0x3B}, {'^', 0x3A}, {'&', 0x3F}, {'|', 0x2F},
  };
  // For example 'a' is 97, so index 65 receives 0xE4. A key outside 32..126 in the list would
  // index past the array.
  for (const Pair& pair : pairs) map[static_cast<uint8_t>(pair.key) - firstMappedKey] = pair.byte;
  return map;
}

}  // namespace

const RussianKeyMap russianKeyMap = makeRussianKeyMap();

uint8_t typedByte(KeyboardMode mode, uint8_t character) {
  // Both bounds guard the subtraction and the index: Enter (13) would otherwise give a negative
  // index.
  if (mode == KeyboardMode::rus && character >= firstMappedKey && character <= lastMappedKey) {
    return russianKeyMap[character - firstMappedKey];
  }
  return character;
}

void showKeyboardMode(const ScreenState& screen, KeyboardMode mode) {
  // The whole label is redrawn in grey first, which takes the white off the half that was current
  // before; the coloured parts then overwrite their own cells.
  writeText(screen, keyboardModeRow, keyboardModeColumn, colourGrey, "LAT/RUS {F9}");
  writeText(screen, keyboardModeRow, keyboardModeColumn + 9, colourYellow, "F9");
  if (mode == KeyboardMode::lat) {
    writeText(screen, keyboardModeRow, keyboardModeColumn, colourWhite, "LAT");
  } else {
    writeText(screen, keyboardModeRow, keyboardModeColumn + 4, colourWhite, "RUS");
  }
}

}  // namespace screen
