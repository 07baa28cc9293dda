#pragma once
// The remark editor's two keyboards: LAT types what the keys say; RUS turns the keys of a US keyboard into the
// Cyrillic letters of the Russian typewriter layout, as CP866 bytes. The mode is LAT at start and keeps its
// value from one editing to the next for the whole run; F9 in the editor switches it.

#include <array>
#include <cstdint>

#include "screen/screen_state.hpp"

namespace screen {

enum class KeyboardMode : uint8_t { lat = 0, rus = 1 };

constexpr KeyboardMode toggledMode(KeyboardMode mode) {
  return mode == KeyboardMode::lat ? KeyboardMode::rus : KeyboardMode::lat;
}

// Entry k is the CP866 byte that the key character 32 + k (32..126) types in RUS mode.
inline constexpr uint8_t firstMappedKey = 32;
inline constexpr uint8_t lastMappedKey = 126;
using RussianKeyMap = std::array<uint8_t, lastMappedKey - firstMappedKey + 1>;
extern const RussianKeyMap russianKeyMap;

// The byte a key character stores in `mode`: in RUS mode a character below 127 goes through the map; control
// characters and characters of 127 and above (typed with Alt and the keypad, say) are stored as they are.
uint8_t typedByte(KeyboardMode mode, uint8_t character);

// The indicator of the editor at row 45: "LAT/RUS {F9}" from column 54 in light grey with its "F9" in yellow,
// and the current mode's name over its half in white.
inline constexpr uint8_t keyboardModeRow = 45;
inline constexpr uint8_t keyboardModeColumn = 54;
inline constexpr uint8_t keyboardModeWidth = 12;
void showKeyboardMode(const ScreenState& screen, KeyboardMode mode);

}  // namespace screen
