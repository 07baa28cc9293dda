/*
 * Makes the small pieces of text that the outputs are built from. Times stay in integers until
 * they are printed, so no floating-point error enters them. Texts are walked byte by byte: padding
 * counts UTF-8 characters, while JSON strings check each sequence. tableText may lengthen a name,
 * so it belongs before the padding.
 */
#include "scan/text_formats.hpp"

#include <array>
#include <cstdio>

#include "platform/host/cp866.hpp"

namespace scan {

uint64_t blockEndMilliseconds(uint32_t block, uint64_t firstSample) {
  // Widened before the addition, so that neither the + 1 nor the product can overflow 32 bits.
  const uint64_t samples = firstSample + (static_cast<uint64_t>(block) + 1) * 256;
  // Adding 3072, half the divisor, rounds to the nearest: block 24 ends at sample 6400, and
  // (6400000 + 3072) / 6144 gives 1042 ms.
  return (samples * 1000 + 3072) / 6144;
}

std::string blockEndTime(uint32_t block, uint64_t firstSample) {
  return millisecondsText(blockEndMilliseconds(block, firstSample));
}

std::string millisecondsText(uint64_t ms) {
  std::array<char, 32> text{};
  // The remainder is padded with zeros: 5 ms is "0.005", not "0.5".
  std::snprintf(text.data(), text.size(), "%llu.%03u", static_cast<unsigned long long>(ms / 1000),
                static_cast<unsigned>(ms % 1000));
  return text.data();
}

std::string alignLeft(const std::string& text, std::size_t width) {
  const std::size_t used = displayColumns(text);
  // A text that is too wide is returned whole: its row shifts, but nothing is cut off.
  return used >= width ? text : text + std::string(width - used, ' ');
}

std::string alignRight(const std::string& text, std::size_t width) {
  const std::size_t used = displayColumns(text);
  return used >= width ? text : std::string(width - used, ' ') + text;
}

std::string threeDigits(uint8_t number) {
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "%03u", static_cast<unsigned>(number));
  return text.data();
}

std::string csvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::size_t displayColumns(std::string_view utf8) {
  std::size_t count = 0;
  for (const char c : utf8) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so the two bytes C3 A9
    // take one column.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

std::string tableText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      std::array<char, 8> escape{};
      std::snprintf(escape.data(), escape.size(), "\\x%02X", static_cast<unsigned>(byte));
      out += escape.data();
    } else {
      // Bytes from 0x80 up pass unchanged, which keeps UTF-8 names whole. A backslash passes too,
      // so the result is for reading, not for turning back into the name.
      out += c;
    }
  }
  return out;
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0.
std::size_t utf8SequenceLength(std::string_view text) {
  // `text` must not be empty; the loop in jsonString sees to that.
  const auto first = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  if (first < 0x80) return 1;
  // C0 and C1 could only begin overlong forms, F5 and above would pass U+10FFFF, and 80..BF cannot
  // begin a sequence. The bytes that follow are left to decodeUtf8.
  if (first >= 0xC2 && first <= 0xDF) length = 2;
  else if (first >= 0xE0 && first <= 0xEF) length = 3;
  else if (first >= 0xF0 && first <= 0xF4) length = 4;
  else return 0;
  if (text.size() < length) return 0;
  return platform::decodeUtf8(text.substr(0, length)) ? length : 0;
}

}  // namespace

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    const std::size_t length = utf8SequenceLength(text);
    if (length == 0) {
      // Only one byte is dropped for each replacement, so reading resumes at the very next one: a
      // text ending in the cut-off sequence E2 82 gives two replacement characters.
      out += "\xEF\xBF\xBD";
      text.remove_prefix(1);
      continue;
    }
    if (length == 1) {
      const char c = text[0];
      if (c == '"' || c == '\\') {
        out += '\\';
        out += c;
      } else if (static_cast<unsigned char>(c) < 0x20) {
        std::array<char, 8> escape{};
        std::snprintf(escape.data(), escape.size(), "\\u%04x", static_cast<unsigned>(c));
        out += escape.data();
      } else {
        out += c;
      }
    } else {
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  out += '"';
  return out;
}

}  // namespace scan
