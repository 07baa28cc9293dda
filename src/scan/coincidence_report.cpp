#include "scan/coincidence_report.hpp"

#include <algorithm>

#include "scan/text_formats.hpp"

namespace scan {

namespace {

// Remarks are at most 32 characters of the program's character set, each one column wide.
constexpr std::size_t remarkWidth = 32;
constexpr std::size_t timeWidth = 10;

std::string left(const std::string& text, std::size_t width) {
  const std::size_t used = displayColumns(text);
  return used >= width ? text : text + std::string(width - used, ' ');
}

std::string right(const std::string& text, std::size_t width) {
  const std::size_t used = displayColumns(text);
  return used >= width ? text : std::string(width - used, ' ') + text;
}

}  // namespace

ReportLayout reportLayout(ReportFormat format, const std::vector<std::string>& files) {
  ReportLayout layout;
  layout.format = format;
  for (const std::string& file : files) layout.fileWidth = std::max(layout.fileWidth, displayColumns(tableText(file)));
  return layout;
}

std::string reportHeader(const ReportLayout& layout) {
  switch (layout.format) {
    case ReportFormat::table:
      return left("file", layout.fileWidth) + "  " + right("time", timeWidth) + "  pattern  " +
             left("remark", remarkWidth) + "  level\n";
    case ReportFormat::csv:
      return "file,time,pattern,remark,level\n";
    case ReportFormat::json:
      return "[";
  }
  return {};
}

std::string reportRow(const ReportLayout& layout, const CoincidenceRow& row, std::size_t rowIndex) {
  const std::string time = blockEndTime(row.block);
  switch (layout.format) {
    case ReportFormat::table:
      return left(tableText(row.file), layout.fileWidth) + "  " + right(time, timeWidth) + "  " +
             right(threeDigits(row.pattern), 7) + "  " + left(row.remark, remarkWidth) + "  " +
             right(std::to_string(row.level), 5) + "\n";
    case ReportFormat::csv:
      return csvField(row.file) + "," + time + "," + std::to_string(row.pattern) + "," + csvField(row.remark) + "," +
             std::to_string(row.level) + "\n";
    case ReportFormat::json:
      return std::string(rowIndex == 0 ? "\n" : ",\n") + "  {\"file\": " + jsonString(row.file) +
             ", \"time\": " + time + ", \"pattern\": " + std::to_string(row.pattern) +
             ", \"remark\": " + jsonString(row.remark) + ", \"level\": " + std::to_string(row.level) + "}";
  }
  return {};
}

std::string reportFooter(const ReportLayout& layout, std::size_t rows) {
  if (layout.format != ReportFormat::json) return {};
  return rows == 0 ? "]\n" : "\n]\n";
}

}  // namespace scan
