/*
 * Turns coincidences into text in one of four formats. The caller fixes the layout from all file
 * names first, then joins the header, the rows in order and the footer. Only JSON needs all three
 * to fit together: the pieces carry the brackets and separators of a single array.
 */
#include "scan/coincidence_report.hpp"

#include <algorithm>

#include "scan/text_formats.hpp"

namespace scan {

namespace {

// Remarks are at most 32 characters of the program's character set, each one column wide.
constexpr std::size_t remarkWidth = 32;
constexpr std::size_t timeWidth = 10;

// The time is inserted without quotes, so its text must already be a valid JSON number.
std::string jsonObject(const CoincidenceRow& row, const std::string& time) {
  return "{\"file\": " + jsonString(row.file) + ", \"time\": " + time + ", \"pattern\": " +
         std::to_string(row.pattern) + ", \"remark\": " + jsonString(row.remark) +
         ", \"level\": " + std::to_string(row.level) + "}";
}

}  // namespace

ReportLayout reportLayout(ReportFormat format, const std::vector<std::string>& files) {
  ReportLayout layout;
  layout.format = format;
  // Measures the escaped form that reportRow prints, as the raw name could have another width and
  // break the alignment. The starting width of 4 leaves room for the heading "file".
  for (const std::string& file : files) layout.fileWidth = std::max(layout.fileWidth, displayColumns(tableText(file)));
  return layout;
}

std::string reportHeader(const ReportLayout& layout) {
  switch (layout.format) {
    case ReportFormat::table:
      return alignLeft("file", layout.fileWidth) + "  " + alignRight("time", timeWidth) + "  pattern  " +
             alignLeft("remark", remarkWidth) + "  level\n";
    case ReportFormat::csv:
      return "file,time,pattern,remark,level\n";
    case ReportFormat::json:
      return "[";
    case ReportFormat::jsonl:
      return {};
  }
  return {};
}

std::string reportRow(const ReportLayout& layout, const CoincidenceRow& row, std::size_t rowIndex) {
  const std::string time = millisecondsText(row.milliseconds);
  switch (layout.format) {
    case ReportFormat::table:
      // The widths 7 and 5 further on are those of the headings "pattern" and "level".
      return alignLeft(tableText(row.file), layout.fileWidth) + "  " + alignRight(time, timeWidth) + "  " +
             alignRight(threeDigits(row.pattern), 7) + "  " + alignLeft(row.remark, remarkWidth) + "  " +
             alignRight(std::to_string(row.level), 5) + "\n";
    case ReportFormat::csv:
      return csvField(row.file) + "," + time + "," + std::to_string(row.pattern) + "," + csvField(row.remark) + "," +
             std::to_string(row.level) + "\n";
    case ReportFormat::json:
      // The separator goes before each row, so no row needs to know whether it is the last.
      return std::string(rowIndex == 0 ? "\n  " : ",\n  ") + jsonObject(row, time);
    case ReportFormat::jsonl:
      return jsonObject(row, time) + "\n";
  }
  return {};
}

std::string reportFooter(const ReportLayout& layout, std::size_t rows) {
  if (layout.format != ReportFormat::json) return {};
  // With no rows the output is "[]" on one line; otherwise the bracket gets its own line, because
  // rows end without a newline.
  return rows == 0 ? "]\n" : "\n]\n";
}

}  // namespace scan
