#pragma once
// Keys as a PC keyboard BIOS puts them in its buffer: a scan code and a character. An extended key (cursor
// keys, F-keys) has character 0 and is told apart by its scan code; a character typed with Alt and the
// numeric keypad has scan code 0. The scan codes are those of the US keyboard (set 1, as the BIOS reports).

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace platform {

struct PcKey {
  uint8_t scanCode = 0;
  uint8_t character = 0;
  friend bool operator==(const PcKey&, const PcKey&) = default;
};

// The 16-bit word INT 16h returns: scan code in the high byte, character in the low byte.
constexpr uint16_t biosKeyWord(PcKey key) { return static_cast<uint16_t>((key.scanCode << 8) | key.character); }

namespace pc_key {
constexpr PcKey escape{0x01, 27};
constexpr PcKey backspace{0x0E, 8};
constexpr PcKey tab{0x0F, 9};
constexpr PcKey enter{0x1C, 13};
constexpr PcKey space{0x39, 32};
constexpr PcKey f1{0x3B, 0};  // F1..F10 are 0x3B..0x44
constexpr PcKey f10{0x44, 0};
constexpr PcKey home{0x47, 0};
constexpr PcKey up{0x48, 0};
constexpr PcKey pageUp{0x49, 0};
constexpr PcKey left{0x4B, 0};
constexpr PcKey right{0x4D, 0};
constexpr PcKey end{0x4F, 0};
constexpr PcKey down{0x50, 0};
constexpr PcKey pageDown{0x51, 0};
}  // namespace pc_key

struct NamedPcKey {
  std::string_view name;
  PcKey key;
};

// The keys that have a name rather than a character of their own: Enter, Esc, Backspace, Tab, Space,
// F1..F10, Home, End, PgUp, PgDn and the four arrows.
std::span<const NamedPcKey> namedPcKeys();

// A named key, the name compared without regard to case ("Enter", "enter", "F10", "pgdn").
std::optional<PcKey> pcKeyForName(std::string_view name);

// The key that types an ASCII character on a US keyboard, shifted or not: every printable character
// (32..126) and the control characters that have a key of their own (8 Backspace, 9 Tab, 13 Enter, 27 Esc).
std::optional<PcKey> pcKeyForAscii(char32_t character);

}  // namespace platform
