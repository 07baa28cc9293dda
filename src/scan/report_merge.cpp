/*
 * Joins report rows that earlier runs wrote as JSON Lines into one sorted report. Each line goes
 * through rowOf, which accepts it only if every field has the right type and range; the first bad
 * line ends the merge. The rows of all the outputs are gathered and sorted in memory, then counted
 * for the optional summary, and last of all formatted and written to `out` in one piece.
 */
#include "scan/report_merge.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "scan/coincidence_report.hpp"
#include "scan/scan_run.hpp"
#include "scan/text_formats.hpp"

namespace scan {

namespace {

using Json = nlohmann::json;

// The time as the scanner writes it: seconds with at most three decimals.
std::optional<uint64_t> millisecondsOf(double seconds) {
  // The negated test also refuses NaN, for which every comparison is false. The upper bound keeps
  // the product at 1e12 or less, well inside uint64_t.
  if (!(seconds > 0) || seconds > 1e9) return std::nullopt;
  const double ms = std::round(seconds * 1000);
  // 12.345 gives 12345 but for floating-point error and passes; 12.3456 gives 12345.6, which is
  // 0.4 from the nearest whole number, and is refused.
  if (std::abs(ms - seconds * 1000) > 1e-3) return std::nullopt;
  return static_cast<uint64_t>(ms);
}

template <typename Number>
std::optional<Number> wholeField(const Json& object, const char* name, unsigned lowest, unsigned highest) {
  const auto field = object.find(name);
  // A parsed -1 or 7.0 is not held as an unsigned number, so both end here. The range is then
  // checked on the full 64 bits, before the cast narrows the value.
  if (field == object.end() || !field->is_number_unsigned()) return std::nullopt;
  const auto value = field->get<uint64_t>();
  if (value < lowest || value > highest) return std::nullopt;
  return static_cast<Number>(value);
}

std::optional<CoincidenceRow> rowOf(const std::string& line) {
  const Json object = Json::parse(line, nullptr, false);
  // Parsing without exceptions turns malformed text into a discarded value, which is no object.
  // Five fields are looked up by name below, so a size of 5 leaves no room for an unknown one.
  if (!object.is_object() || object.size() != 5) return std::nullopt;
  const auto file = object.find("file");
  const auto remark = object.find("remark");
  const auto time = object.find("time");
  if (file == object.end() || !file->is_string() || remark == object.end() || !remark->is_string() ||
      time == object.end() || !time->is_number()) {
    return std::nullopt;
  }
  const auto milliseconds = millisecondsOf(time->get<double>());
  const auto pattern = wholeField<uint8_t>(object, "pattern", 1, 255);
  const auto level = wholeField<uint8_t>(object, "level", 0, 100);  // slope 0..54, spectral 0..100
  if (!milliseconds || !pattern || !level) return std::nullopt;
  return CoincidenceRow{file->get<std::string>(), *milliseconds, *pattern, remark->get<std::string>(), *level};
}

bool readRows(const std::string& path, std::vector<CoincidenceRow>& rows, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string line;
  // An empty line is refused like any other that is not a row, while the newline that ends the
  // last row starts no further line.
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    const std::optional<CoincidenceRow> row = rowOf(line);
    if (!row) {
      error = path + " line " + std::to_string(number) + " is not a coincidence row of --format=jsonl";
      return false;
    }
    rows.push_back(*row);
  }
  // getline stops in the same way at the end of the file and on a read error; bad() tells the two
  // apart.
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  return true;
}

std::string summaryText(const std::vector<CoincidenceRow>& rows, std::size_t outputs) {
  struct Count {
    std::string remark;
    std::size_t coincidences = 0;
    std::set<std::string> files;
  };
  std::map<uint8_t, Count> counts;
  std::set<std::string> files;
  for (const CoincidenceRow& row : rows) {
    Count& count = counts[row.pattern];
    // The pattern's first row in sorted order supplies the remark; later rows with another remark
    // still count under the same number.
    if (count.coincidences++ == 0) count.remark = row.remark;
    count.files.insert(row.file);
    files.insert(row.file);
  }
  std::string text = "outputs joined: " + std::to_string(outputs) + "\n" +
                     "coincidences: " + std::to_string(rows.size()) + " in " + std::to_string(files.size()) +
                     (files.size() == 1 ? " file\n" : " files\n") + "pattern  " + alignLeft("remark", 32) +
                     "  coincidences   files\n";
  for (const auto& [pattern, count] : counts) {
    text += alignRight(threeDigits(pattern), 7) + "  " + alignLeft(count.remark, 32) + "  " +
            alignRight(std::to_string(count.coincidences), 12) + "  " +
            alignRight(std::to_string(count.files.size()), 6) + "\n";
  }
  return text;
}

}  // namespace

int mergeOutputs(const ScanOptions& options, std::FILE* out, std::FILE* err) {
  std::vector<CoincidenceRow> rows;
  for (const std::string& path : options.files) {
    std::string error;
    if (!readRows(path, rows, error)) {
      std::fprintf(err, "orvanne-scan: %s\n", error.c_str());
      return badUseStatus;
    }
  }
  std::stable_sort(rows.begin(), rows.end(), [](const CoincidenceRow& a, const CoincidenceRow& b) {
    if (a.file != b.file) return a.file < b.file;
    return a.milliseconds < b.milliseconds;
  });

  // Done before anything goes to `out`, so that a summary that cannot be written leaves no report
  // behind.
  if (options.summaryFile) {
    std::FILE* summary = std::fopen(options.summaryFile->c_str(), "w");
    const std::string text = summaryText(rows, options.files.size());
    const bool written = summary != nullptr && std::fputs(text.c_str(), summary) >= 0;
    // fclose comes before `written` in the test so that the file is closed even after a failed
    // fputs. It also writes out what is still buffered, so a full disk may show only here.
    if (summary == nullptr || std::fclose(summary) != 0 || !written) {
      std::fprintf(err, "orvanne-scan: cannot write %s\n", options.summaryFile->c_str());
      return badUseStatus;
    }
  }

  std::vector<std::string> files;
  for (const CoincidenceRow& row : rows) files.push_back(row.file);
  const ReportLayout layout = reportLayout(options.format, files);
  std::string text = reportHeader(layout);
  for (std::size_t i = 0; i < rows.size(); ++i) text += reportRow(layout, rows[i], i);
  text += reportFooter(layout, rows.size());
  if (std::fputs(text.c_str(), out) < 0 || std::fflush(out) != 0) {
    std::fprintf(err, "orvanne-scan: cannot write the merged report\n");
    return badUseStatus;
  }
  return 0;
}

}  // namespace scan
