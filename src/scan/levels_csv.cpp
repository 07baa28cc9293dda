/*
 * Builds the rows in memory and hands them to the stream in pieces of about a megabyte. The header
 * takes its level columns from the given pattern numbers and the rows take theirs from the table's
 * pattern index, so both must be in the same order.
 */
#include "scan/levels_csv.hpp"

#include <algorithm>
#include <charconv>

#include "scan/text_formats.hpp"

namespace scan {

std::string levelsCsvHeader(std::span<const uint8_t> patternNumbers) {
  std::string header = "file,block,time";
  for (const uint8_t n : patternNumbers) header += ",p" + threeDigits(n);
  header += '\n';
  return header;
}

bool writeLevelsCsvRows(std::FILE* out, const std::string& file, const LevelTable& table, uint32_t blocks,
                        uint64_t firstSample) {
  const std::string name = csvField(file);
  std::string text;
  const uint32_t last = table.firstBlock + std::min(blocks, table.blocks);
  for (uint32_t b = table.firstBlock; b < last; ++b) {
    text += name;
    text += ',';
    text += std::to_string(b);
    text += ',';
    text += blockEndTime(b, firstSample);
    for (uint16_t p = 0; p < table.patterns; ++p) {
      char digits[4];
      const auto end = std::to_chars(digits, digits + sizeof digits, table.level(b, p)).ptr;
      text += ',';
      text.append(digits, end);
    }
    text += '\n';
    // The last row forces a write, so no text is left over after the loop.
    if (text.size() >= (1u << 20) || b + 1 == last) {
      if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) return false;
      text.clear();
    }
  }
  return std::ferror(out) == 0;
}

}  // namespace scan
