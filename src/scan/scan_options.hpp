#pragma once
// The scanner's command line: the recordings to listen to, where the patterns are and which of them to use,
// the comparison length and threshold, and what to write besides the coincidence lines.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scan {

// jsonl: one JSON object a line and nothing else, so that the outputs of several runs can simply be joined.
enum class ReportFormat : uint8_t { table, csv, json, jsonl };

// One of N parts of the file list (index 1..count), for scanning an archive in independent runs.
struct Shard {
  uint32_t index = 1;
  uint32_t count = 1;
};

// How the 256 counts of each block are computed: both give the same integers, they differ only in speed.
enum class CorrelationMethod : uint8_t { automatic, popcount, fft };

// Which detector listens: the slope detector of comparison mode, exactly as the program's, or the spectral
// detector of src/detector/, which hears the patterns in noise, in other rooms and a little off speed.
enum class Detector : uint8_t { slope, spectral };

struct ScanOptions {
  std::vector<std::string> files;
  std::optional<std::string> filesFrom;  // a list of files, one a line ("-": standard input), after `files`
  std::optional<Shard> shard;
  std::optional<uint64_t> comparisonStart;  // --as-comparison: the input sample of comparison mode's first block
  std::string patternsDirectory = "patterns";
  std::vector<uint8_t> only;  // empty: every pattern file of the directory
  uint16_t durationBlocks = 72;
  uint8_t threshold = 29;
  Detector detector = Detector::slope;
  int sensitivity = 5;  // the spectral detector's, 0..10
  ReportFormat format = ReportFormat::table;
  std::optional<std::string> levelsFile;
  std::optional<std::string> plotFile;
  std::optional<std::string> checkFilesDirectory;
  bool first = false;
  unsigned threads = 0;  // 0: one per processor
  CorrelationMethod method = CorrelationMethod::automatic;
  bool timing = false;
  bool help = false;
  bool version = false;
  bool list = false;   // print the pattern files of the directory instead of scanning
  bool merge = false;  // the files are JSON Lines outputs of earlier runs, to be joined into one report
  std::optional<std::string> summaryFile;  // with --merge
};

struct ParsedOptions {
  bool ok = false;
  ScanOptions options;
  std::string error;  // what was wrong, for standard error
};

// Options take their value as "--name=VALUE" or as the next argument; "--" ends the options. At least one file
// is needed unless --help, --version, --list or --files-from is given; --merge takes no sound files but outputs.
ParsedOptions parseScanOptions(const std::vector<std::string>& arguments);

// The usage text of --help and of a bad command line.
const char* scanUsage();

}  // namespace scan
