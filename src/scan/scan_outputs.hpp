#pragma once
// The files a scan writes besides the report: the levels file, the plot and the check files. All of them are
// made before the first recording is read, so that a bad name fails at once, not after hours of sound.

#include <cstdio>
#include <memory>

#include "scan/check_files.hpp"
#include "scan/scan_options.hpp"

namespace scan {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;

struct ScanOutputs {
  OwnedFile levels;  // with --levels
  OwnedFile plot;    // with --plot
  CheckFiles checkFiles;
};

// False, with a message on `err`, when one of them cannot be made.
bool openScanOutputs(const ScanOptions& options, ScanOutputs& outputs, std::FILE* err);

}  // namespace scan
