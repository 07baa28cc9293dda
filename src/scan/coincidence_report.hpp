#pragma once
// The coincidence lines on standard output, one per coincidence in time order: the file, the time in the file
// (the end of the block), the pattern number, its remark and the level, as an aligned table, CSV, JSON or JSON
// Lines. The table shows control characters of file names as escapes, so that every coincidence stays one line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scan/scan_options.hpp"

namespace scan {

struct CoincidenceRow {
  std::string file;
  uint64_t milliseconds = 0;  // the end of the block, from the recording's start
  uint8_t pattern = 0;
  std::string remark;  // UTF-8
  uint8_t level = 0;
};

struct ReportLayout {
  ReportFormat format = ReportFormat::table;
  std::size_t fileWidth = 4;  // the table's file column: the longest file name given
};

// The table's file column is as wide as the longest of the names, as the table shows them.
ReportLayout reportLayout(ReportFormat format, const std::vector<std::string>& files);

std::string reportHeader(const ReportLayout& layout);
// rowIndex counts the rows written before, for the separators JSON needs.
std::string reportRow(const ReportLayout& layout, const CoincidenceRow& row, std::size_t rowIndex);
std::string reportFooter(const ReportLayout& layout, std::size_t rows);

}  // namespace scan
