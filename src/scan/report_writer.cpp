/*
 * Sends header, rows and footer through put, which writes nothing more once failure_ is set, so
 * the first error is the one reported. Rows are numbered from 0 as they come, and finish hands
 * their count to the footer.
 */
#include "scan/report_writer.hpp"

#include <cerrno>
#include <cstring>

namespace scan {

ReportWriter::ReportWriter(std::FILE* out, ReportLayout layout) : out_(out), layout_(layout) {}

void ReportWriter::put(const std::string& text) {
  if (failed() || text.empty()) return;
  errno = 0;
  // A short write may leave errno at 0, which failed() would take for success, so EIO stands in.
  if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) failure_ = errno != 0 ? errno : EIO;
}

void ReportWriter::header() { put(reportHeader(layout_)); }

void ReportWriter::row(const CoincidenceRow& row) { put(reportRow(layout_, row, rows_++)); }

bool ReportWriter::flush() {
  if (failed()) return false;
  errno = 0;
  if (std::fflush(out_) != 0 || std::ferror(out_) != 0) failure_ = errno != 0 ? errno : EIO;
  return !failed();
}

bool ReportWriter::finish() {
  put(reportFooter(layout_, rows_));
  return flush();
}

std::string ReportWriter::failureText() const {
  return std::string("cannot write the report to standard output: ") + std::strerror(failure_);
}

}  // namespace scan
