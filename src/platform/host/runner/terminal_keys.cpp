#include "platform/host/runner/terminal_keys.hpp"

#include "platform/host/cp866.hpp"

namespace platform {

namespace {

constexpr char escape = 0x1B;
constexpr uint8_t controlLetterFirst = 0x01;  // Ctrl-A
constexpr uint8_t controlLetterLast = 0x1A;   // Ctrl-Z
constexpr uint8_t deleteByte = 0x7F;
// The editing keys the PC's INT 16h function 00h reports with character 0.
constexpr PcKey insertKey{0x52, 0};
constexpr PcKey deleteKey{0x53, 0};
constexpr PcKey backTab{0x0F, 0};  // Shift+Tab

PcKey functionKey(unsigned number) { return PcKey{static_cast<uint8_t>(pc_key::f1.scanCode + number - 1), 0}; }

// The final letter of ESC [ x, ESC O x and ESC [ [ x.
std::optional<PcKey> keyForFinal(char final, bool linuxFunctionKeys) {
  if (linuxFunctionKeys) {
    if (final >= 'A' && final <= 'E') return functionKey(static_cast<unsigned>(final - 'A' + 1));
    return std::nullopt;
  }
  switch (final) {
    case 'A': return pc_key::up;
    case 'B': return pc_key::down;
    case 'C': return pc_key::right;
    case 'D': return pc_key::left;
    case 'H': return pc_key::home;
    case 'F': return pc_key::end;
    case 'P': return functionKey(1);
    case 'Q': return functionKey(2);
    case 'R': return functionKey(3);
    case 'S': return functionKey(4);
    case 'Z': return backTab;
    default: return std::nullopt;
  }
}

// The number of ESC [ n ~ (the VT220's editing and function keys).
std::optional<PcKey> keyForTildeNumber(unsigned number) {
  switch (number) {
    case 1: case 7: return pc_key::home;
    case 2: return insertKey;
    case 3: return deleteKey;
    case 4: case 8: return pc_key::end;
    case 5: return pc_key::pageUp;
    case 6: return pc_key::pageDown;
    case 11: case 12: case 13: case 14: case 15: return functionKey(number - 10);
    case 17: case 18: case 19: case 20: case 21: return functionKey(number - 11);
    default: return std::nullopt;
  }
}

// Bytes a UTF-8 character starting with `lead` takes; 0 for a byte that cannot start one.
size_t utf8Length(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

void TerminalKeyDecoder::feed(std::string_view bytes, Nanoseconds now) {
  if (bytes.empty()) return;
  pending_.append(bytes);
  while (!pending_.empty() && decodeOne(false) == Step::decoded) {
  }
  if (!pending_.empty()) pendingSince_ = now;
}

void TerminalKeyDecoder::settle(Nanoseconds now) {
  if (pending_.empty() || now - pendingSince_ < escapeWait) return;
  while (!pending_.empty()) decodeOne(true);
}

std::optional<Nanoseconds> TerminalKeyDecoder::settleDeadline() const {
  if (pending_.empty()) return std::nullopt;
  return pendingSince_ + escapeWait;
}

std::vector<PcKey> TerminalKeyDecoder::take() {
  std::vector<PcKey> keys;
  keys.swap(keys_);
  return keys;
}

TerminalKeyDecoder::Step TerminalKeyDecoder::decodeOne(bool force) {
  const auto lead = static_cast<uint8_t>(pending_.front());
  if (lead == static_cast<uint8_t>(escape)) return decodeEscape(force);

  if (lead < 0x80) {
    pending_.erase(0, 1);
    if (lead == '\r' || lead == '\n') {
      keys_.push_back(pc_key::enter);
    } else if (lead == deleteByte || lead == '\b') {
      keys_.push_back(pc_key::backspace);
    } else if (lead == '\t') {
      keys_.push_back(pc_key::tab);
    } else if (lead >= controlLetterFirst && lead <= controlLetterLast) {
      // Ctrl with a letter: the BIOS gives the letter's scan code and the control code.
      if (const std::optional<PcKey> letter = pcKeyForAscii(static_cast<char32_t>('a' + lead - 1))) {
        keys_.push_back(PcKey{letter->scanCode, lead});
      }
    } else if (const std::optional<PcKey> key = pcKeyForAscii(lead)) {
      keys_.push_back(*key);
    }
    return Step::decoded;
  }

  const size_t length = utf8Length(lead);
  if (length == 0) {
    pending_.erase(0, 1);
    return Step::decoded;
  }
  if (pending_.size() < length && !force) return Step::needMore;
  const size_t take = std::min(length, pending_.size());
  const std::optional<std::u32string> characters = decodeUtf8(std::string_view(pending_).substr(0, take));
  if (!characters || characters->size() != 1) {
    // Not well-formed: the lead byte alone is passed over, the rest is looked at again.
    pending_.erase(0, 1);
    return Step::decoded;
  }
  pending_.erase(0, take);
  decodeText(characters->front());
  return Step::decoded;
}

TerminalKeyDecoder::Step TerminalKeyDecoder::decodeEscape(bool force) {
  const std::string_view s = pending_;
  const auto loneEscape = [&] {
    pending_.erase(0, 1);
    keys_.push_back(pc_key::escape);
    return Step::decoded;
  };
  if (s.size() == 1) return force ? loneEscape() : Step::needMore;
  const char introducer = s[1];
  if (introducer != '[' && introducer != 'O') return loneEscape();

  if (introducer == 'O') {
    if (s.size() < 3) return force ? loneEscape() : Step::needMore;
    if (const std::optional<PcKey> key = keyForFinal(s[2], false)) keys_.push_back(*key);
    pending_.erase(0, 3);
    return Step::decoded;
  }
  // ESC [ [ x: the Linux console's F1..F5.
  if (s.size() >= 3 && s[2] == '[') {
    if (s.size() < 4) return force ? loneEscape() : Step::needMore;
    if (const std::optional<PcKey> key = keyForFinal(s[3], true)) keys_.push_back(*key);
    pending_.erase(0, 4);
    return Step::decoded;
  }
  // ESC [ parameters final: parameters are digits and ';', the final byte is 0x40..0x7E.
  size_t at = 2;
  unsigned firstNumber = 0;
  bool inFirst = true;
  while (at < s.size()) {
    const char c = s[at];
    if (c >= '0' && c <= '9') {
      if (inFirst && firstNumber < 1000) firstNumber = firstNumber * 10 + static_cast<unsigned>(c - '0');
    } else if (c == ';') {
      inFirst = false;
    } else if (c >= 0x40 && c <= 0x7E) {
      break;
    } else {
      // Not a sequence this decoder reads: ESC was the Esc key, the rest is typed text.
      return loneEscape();
    }
    ++at;
  }
  if (at == s.size()) return force ? loneEscape() : Step::needMore;
  const char final = s[at];
  const std::optional<PcKey> key = final == '~' ? keyForTildeNumber(firstNumber) : keyForFinal(final, false);
  if (key) keys_.push_back(*key);
  pending_.erase(0, at + 1);
  return Step::decoded;
}

void TerminalKeyDecoder::decodeText(char32_t character) {
  // Characters beyond ASCII arrive as their CP866 byte with scan code 0, as Alt and the numeric keypad give
  // them; those CP866 has no byte for, or whose byte is a control code, have no key.
  const std::optional<uint8_t> byte = unicodeToCp866(character);
  if (byte && *byte >= 0x80) keys_.push_back(PcKey{0, *byte});
}

}  // namespace platform
