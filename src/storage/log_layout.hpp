#pragma once
// The bytes of listing.lst: a CP866 table drawn with box characters, one table per comparison run. Every entry
// begins with its own CR LF, so the file never ends in a line end and the next run's table starts on a fresh line
// after one empty line.

#include <array>
#include <cstdint>
#include <span>

#include "storage/text_bytes.hpp"

namespace storage {

// CP866 box characters.
namespace box {
constexpr uint8_t topLeft = 0xDA;
constexpr uint8_t topJoin = 0xC2;
constexpr uint8_t topRight = 0xBF;
constexpr uint8_t horizontal = 0xC4;
constexpr uint8_t vertical = 0xB3;
constexpr uint8_t middleLeft = 0xC3;
constexpr uint8_t middleJoin = 0xC5;
constexpr uint8_t middleRight = 0xB4;
constexpr uint8_t bottomLeft = 0xC0;
constexpr uint8_t bottomJoin = 0xC1;
constexpr uint8_t bottomRight = 0xD9;
}  // namespace box

// Inner widths of Action, Source, Time, Date, Remark and Check file.
constexpr std::array<uint8_t, 6> logColumnWidths{11, 6, 8, 11, 32, 22};
constexpr size_t logLineLength = 97;

// A border line: the left end, each column's width of horizontal lines with the join after all but the last,
// the right end.
constexpr std::array<uint8_t, logLineLength> logBorder(uint8_t left, uint8_t join, uint8_t right) {
  std::array<uint8_t, logLineLength> line{};
  size_t at = 0;
  line[at++] = left;
  for (size_t column = 0; column < logColumnWidths.size(); ++column) {
    for (uint8_t i = 0; i < logColumnWidths[column]; ++i) line[at++] = box::horizontal;
    line[at++] = column + 1 < logColumnWidths.size() ? join : right;
  }
  return line;
}

constexpr auto logTopBorder = logBorder(box::topLeft, box::topJoin, box::topRight);
constexpr auto logSeparator = logBorder(box::middleLeft, box::middleJoin, box::middleRight);
constexpr auto logBottomBorder = logBorder(box::bottomLeft, box::bottomJoin, box::bottomRight);

constexpr auto lineEnd = textBytes("\r\n");
constexpr auto bar = textBytes("\xB3");

constexpr auto logHead = joinBytes(bar, textBytes("   Action  "), bar, textBytes("Source"), bar, textBytes("  Time  "),
                                   bar, textBytes("   Date    "), bar,
                                   textBytes("             Remark             "), bar,
                                   textBytes("      Check file      "), bar);
static_assert(logHead.size() == logLineLength);

// The fixed pieces of the rows.
constexpr auto logStartHead = joinBytes(lineEnd, lineEnd, logTopBorder, lineEnd, logHead, lineEnd, logSeparator,
                                        lineEnd, bar, textBytes("   Start   "));
static_assert(logStartHead.size() == 313);

constexpr auto patternRowStart = joinBytes(lineEnd, bar, repeatedByte<11>(' '), bar, repeatedByte<6>(' '), bar,
                                           repeatedByte<8>(' '), bar, repeatedByte<11>(' '), bar);
static_assert(patternRowStart.size() == 43);

constexpr auto patternRowEnd = joinBytes(bar, repeatedByte<22>(' '), bar);
static_assert(patternRowEnd.size() == 24);

constexpr auto coincidenceRowStart = joinBytes(lineEnd, bar, textBytes("Coincidence"));
static_assert(coincidenceRowStart.size() == 14);

constexpr auto absentCheckFileCell = joinBytes(bar, textBytes("        Absent        "), bar);
static_assert(absentCheckFileCell.size() == 24);

constexpr auto finishRowStart = joinBytes(lineEnd, bar, textBytes("   Finish  "), bar, repeatedByte<6>(' '));
static_assert(finishRowStart.size() == 21);

constexpr auto finishRowEnd =
    joinBytes(repeatedByte<32>(' '), bar, repeatedByte<22>(' '), bar, lineEnd, logBottomBorder);
static_assert(finishRowEnd.size() == 155);

// `SourceLabels`: a bar and the six-character Source cell, by `signalSource`.
using SourceLabel = std::array<uint8_t, 7>;
constexpr std::array<SourceLabel, 3> sourceLabels{joinBytes(bar, textBytes("LineIn")),
                                                  joinBytes(bar, textBytes("  CD  ")),
                                                  joinBytes(bar, textBytes(" Mic. "))};
// 0 Line-In, 1 CD, every other value the microphone.
const SourceLabel& sourceLabel(uint8_t signalSource);

// `LogRowTail`: "|", time, "|", date, "|", empty Remark, "|", empty Check file, "|". The stamp rewrites only the
// digits, the month and the day; the colons and the blank before the year belong to the row. Its first 22 bytes
// are the time-and-date stamp of Coincidence and Finish rows; the comparison screen shows its cells as the Now
// line.
constexpr size_t logRowTailLength = 78;
constexpr size_t timeDateStampLength = 22;
struct LogRowTail {
  std::array<uint8_t, logRowTailLength> text =
      joinBytes(bar, textBytes("  :  :  "), bar, repeatedByte<11>(' '), bar, repeatedByte<32>(' '), bar,
                repeatedByte<22>(' '), bar);
};

// The 22-byte time-and-date stamp at the start of a `LogRowTail`.
std::span<uint8_t, timeDateStampLength> timeDateStamp(LogRowTail& tail);
std::span<const uint8_t, timeDateStampLength> timeDateStamp(const LogRowTail& tail);

// A remark as the log writes it: 32 bytes, NULs as blanks.
std::array<uint8_t, 32> remarkCell(std::span<const uint8_t, 32> remarkText);

}  // namespace storage
