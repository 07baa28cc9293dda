#pragma once
// The rows of listing.lst's tables as whole runs of the program leave them (CP866; only the ASCII cells are
// looked at). Header-only, so the long-run benchmarks read the log the same way.

#include <string>
#include <vector>

namespace e2e {

// One row of a table (the heads excepted): its Action, Remark and Check file cells trimmed, its Time and
// Date as they stand.
struct LogRow {
  std::string action;
  std::string time;
  std::string date;
  std::string remark;
  std::string checkFile;
};

inline std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

inline std::vector<LogRow> logRows(const std::string& log) {
  std::vector<LogRow> rows;
  const std::string rowStart = "\r\n\xB3";
  for (size_t at = log.find(rowStart); at != std::string::npos; at = log.find(rowStart, at + rowStart.size())) {
    const size_t from = at + rowStart.size();
    const size_t end = log.find("\r\n", from);
    const std::string line = log.substr(from, end == std::string::npos ? std::string::npos : end - from);
    if (line.size() < 95 || line.compare(0, 11, "   Action  ") == 0) continue;
    // Cells of 11, 6, 8, 11, 32 and 22 characters between single-byte bars.
    rows.push_back(LogRow{trimmed(line.substr(0, 11)), line.substr(19, 8), line.substr(28, 11),
                          trimmed(line.substr(40, 32)), trimmed(line.substr(73, 22))});
  }
  return rows;
}

}  // namespace e2e
