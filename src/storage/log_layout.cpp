/*
 * Supplies the variable cells of a log row: the source label, a view of the stamp inside the row
 * tail, and the remark padded to its column.
 */
#include "storage/log_layout.hpp"

#include <algorithm>

namespace storage {

const SourceLabel& sourceLabel(uint8_t signalSource) {
  return sourceLabels[signalSource < 2 ? signalSource : 2];
}

std::span<uint8_t, timeDateStampLength> timeDateStamp(LogRowTail& tail) {
  return std::span<uint8_t, timeDateStampLength>(tail.text.data(), timeDateStampLength);
}

std::span<const uint8_t, timeDateStampLength> timeDateStamp(const LogRowTail& tail) {
  return std::span<const uint8_t, timeDateStampLength>(tail.text.data(), timeDateStampLength);
}

std::array<uint8_t, 32> remarkCell(std::span<const uint8_t, 32> remarkText) {
  std::array<uint8_t, 32> cell{};
  // Padding keeps the column 32 wide: an 11-character remark followed by 21 NULs comes out with 21
  // blanks.
  std::transform(remarkText.begin(), remarkText.end(), cell.begin(),
                 [](uint8_t c) { return c == 0 ? static_cast<uint8_t>(' ') : c; });
  return cell;
}

}  // namespace storage
