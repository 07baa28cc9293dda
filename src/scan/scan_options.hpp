#pragma once
// The scanner's command line: the recordings to listen to, where the patterns are and which of them to use,
// the comparison length and threshold, and what to write besides the coincidence lines.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scan {

enum class ReportFormat : uint8_t { table, csv, json };

// How the 256 counts of each block are computed: both give the same integers, they differ only in speed.
enum class CorrelationMethod : uint8_t { automatic, popcount, fft };

struct ScanOptions {
  std::vector<std::string> files;
  std::string patternsDirectory = "patterns";
  std::vector<uint8_t> only;  // empty: every pattern file of the directory
  uint16_t durationBlocks = 72;
  uint8_t threshold = 29;
  ReportFormat format = ReportFormat::table;
  std::optional<std::string> levelsFile;
  std::optional<std::string> plotFile;
  std::optional<std::string> checkFilesDirectory;
  bool first = false;
  unsigned threads = 0;  // 0: one per processor
  CorrelationMethod method = CorrelationMethod::automatic;
  bool timing = false;
  bool help = false;
};

struct ParsedOptions {
  bool ok = false;
  ScanOptions options;
  std::string error;  // what was wrong, for standard error
};

// Options take their value as "--name=VALUE" or as the next argument; "--" ends the options. At least one file
// is needed unless --help is given.
ParsedOptions parseScanOptions(const std::vector<std::string>& arguments);

// The usage text of --help and of a bad command line.
const char* scanUsage();

}  // namespace scan
