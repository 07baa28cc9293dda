#pragma once
// The coincidence report on its way to standard output. Every write is checked: a full disk or a closed pipe
// must end the scan with status 2 and a message, never leave a cut-off report that a script takes for a
// whole one.

#include <cstddef>
#include <cstdio>
#include <string>

#include "scan/coincidence_report.hpp"

namespace scan {

class ReportWriter {
 public:
  ReportWriter(std::FILE* out, ReportLayout layout);

  void header();
  void row(const CoincidenceRow& row);
  // Hands what was written to the system, as after each recording; false once any write has failed.
  bool flush();
  // The footer, flushed; false once any write has failed.
  bool finish();

  bool failed() const { return failure_ != 0; }
  // "cannot write the report to standard output: <reason>", for the first failure.
  std::string failureText() const;

 private:
  void put(const std::string& text);

  std::FILE* out_;
  ReportLayout layout_;
  std::size_t rows_ = 0;
  int failure_ = 0;  // errno of the first failed write
};

}  // namespace scan
