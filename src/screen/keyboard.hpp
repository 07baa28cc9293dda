#pragma once
// Keys as the keyboard BIOS gives them, read without waiting; whatever else was typed ahead is dropped with
// them, so keys typed while the program was busy never act later.

#include <cstdint>
#include <optional>

#include "screen/screen_state.hpp"

namespace screen {

// Character 0 marks an extended key, known by its scan code.
struct Key {
  uint8_t scanCode = 0;
  uint8_t character = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

constexpr Key keyOfWord(uint16_t word) {
  return Key{static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word & 0xFF)};
}
constexpr uint16_t wordOfKey(Key key) { return static_cast<uint16_t>((key.scanCode << 8) | key.character); }

namespace scan_code {
constexpr uint8_t backspace = 0x0E;
constexpr uint8_t enter = 0x1C;
constexpr uint8_t f1 = 0x3B;
constexpr uint8_t f5 = 0x3F;
constexpr uint8_t f6 = 0x40;
constexpr uint8_t f9 = 0x43;
constexpr uint8_t home = 0x47;
constexpr uint8_t up = 0x48;
constexpr uint8_t pageUp = 0x49;
constexpr uint8_t left = 0x4B;
constexpr uint8_t right = 0x4D;
constexpr uint8_t end = 0x4F;
constexpr uint8_t down = 0x50;
constexpr uint8_t pageDown = 0x51;
}  // namespace scan_code

// The waiting key, if any (INT 16h function 01h), after which the whole buffer is emptied. Never waits.
std::optional<Key> readKey(const ScreenState& screen);
// Empties the keyboard BIOS's buffer: its head pointer copied into its tail pointer, interrupts off.
void flushKeyboard(const ScreenState& screen);

// Waits until a key is pressed or the left button is clicked anywhere (a click needs a mouse); the keyboard
// buffer is empty before and after. waitKeyOrClick tells which key ended the wait (nothing for a click).
void waitAnyKeyOrClick(ScreenState& screen);
std::optional<Key> waitKeyOrClick(ScreenState& screen);

}  // namespace screen
