#include "platform/host/pc_keys.hpp"

#include <array>
#include <cstddef>

namespace platform {

namespace {

constexpr std::array<NamedPcKey, 23> namedKeys = {{
    {"Enter", pc_key::enter},
    {"Esc", pc_key::escape},
    {"Backspace", pc_key::backspace},
    {"Tab", pc_key::tab},
    {"Space", pc_key::space},
    {"F1", {0x3B, 0}},
    {"F2", {0x3C, 0}},
    {"F3", {0x3D, 0}},
    {"F4", {0x3E, 0}},
    {"F5", {0x3F, 0}},
    {"F6", {0x40, 0}},
    {"F7", {0x41, 0}},
    {"F8", {0x42, 0}},
    {"F9", {0x43, 0}},
    {"F10", pc_key::f10},
    {"Home", pc_key::home},
    {"Up", pc_key::up},
    {"PgUp", pc_key::pageUp},
    {"Left", pc_key::left},
    {"Right", pc_key::right},
    {"End", pc_key::end},
    {"Down", pc_key::down},
    {"PgDn", pc_key::pageDown},
}};

// Scan codes of the printable characters 32..126 on the US layout; a shifted sign shares its key's code.
constexpr std::array<uint8_t, 95> printableScanCodes = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 1 2 3 4 5 6 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

char foldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (foldCase(a[i]) != foldCase(b[i])) return false;
  }
  return true;
}

}  // namespace

std::span<const NamedPcKey> namedPcKeys() { return namedKeys; }

std::optional<PcKey> pcKeyForName(std::string_view name) {
  for (const NamedPcKey& named : namedKeys) {
    if (sameNameIgnoringCase(named.name, name)) return named.key;
  }
  return std::nullopt;
}

std::optional<PcKey> pcKeyForAscii(char32_t character) {
  switch (character) {
    case 8: return pc_key::backspace;
    case 9: return pc_key::tab;
    case 13: return pc_key::enter;
    case 27: return pc_key::escape;
    default: break;
  }
  if (character < 32 || character > 126) return std::nullopt;
  return PcKey{printableScanCodes[character - 32], static_cast<uint8_t>(character)};
}

}  // namespace platform
