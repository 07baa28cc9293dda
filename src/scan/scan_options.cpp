/*
 * Turns the command line into ScanOptions, or into a single error message at the first thing it
 * cannot accept. parseScanOptions walks the arguments once, sorting them into file names, flags
 * and options with a value, and small parsers that return nullopt on bad text check the values.
 * Rules that involve several options are tested only after the walk, so the order of the options
 * does not matter to them. Files named by the options are not opened here.
 */
#include "scan/scan_options.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace scan {

namespace {

// Accepts plain decimal digits only. from_chars skips no blanks and takes no sign for an unsigned
// type, reports a value too large for it as an error, and stops at the first other character, so
// "12x" fails because `stop` is not at the end.
std::optional<unsigned> parseNumber(std::string_view text, unsigned lowest, unsigned highest) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < lowest || value > highest) return std::nullopt;
  return value;
}

// "3,7,12": pattern numbers 1..255, in any order; each is compared once.
std::optional<std::vector<uint8_t>> parsePatternList(std::string_view text) {
  std::vector<uint8_t> numbers;
  for (;;) {
    // With no comma left, find gives npos and substr takes all the remaining text as the last
    // number. "3,7,3" gives 3 and 7, while "3," leaves an empty last number, which parseNumber
    // refuses.
    const std::size_t comma = text.find(',');
    const std::optional<unsigned> number = parseNumber(text.substr(0, comma), 1, 255);
    if (!number) return std::nullopt;
    if (std::find(numbers.begin(), numbers.end(), *number) == numbers.end()) {
      numbers.push_back(static_cast<uint8_t>(*number));
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return numbers;
}

// The length in blocks, at 24 blocks a second: 2.5 s x 24 = 60. The spelling must match exactly,
// so "3" is refused where "3.0" is taken.
std::optional<uint16_t> parseLength(std::string_view text) {
  if (text == "2.0") return 48;
  if (text == "2.5") return 60;
  if (text == "3.0") return 72;
  return std::nullopt;
}

// Case counts: "CSV" gives nullopt, and the caller then quotes the value in its message.
std::optional<ReportFormat> parseFormat(std::string_view text) {
  if (text == "table") return ReportFormat::table;
  if (text == "csv") return ReportFormat::csv;
  if (text == "json") return ReportFormat::json;
  if (text == "jsonl") return ReportFormat::jsonl;
  return std::nullopt;
}

std::optional<CorrelationMethod> parseMethod(std::string_view text) {
  if (text == "auto") return CorrelationMethod::automatic;
  if (text == "popcount") return CorrelationMethod::popcount;
  if (text == "fft") return CorrelationMethod::fft;
  return std::nullopt;
}

// "K/N": part K of N, 1 <= K <= N.
std::optional<Shard> parseShard(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  // The count is read first because it is the upper limit for the index: "5/4" fails since 5 is
  // above 4. A second slash ends up in the count's text and is refused there.
  const std::optional<unsigned> count = parseNumber(text.substr(slash + 1), 1, 100000);
  if (!count) return std::nullopt;
  const std::optional<unsigned> index = parseNumber(text.substr(0, slash), 1, *count);
  if (!index) return std::nullopt;
  return Shard{*index, *count};
}

// Starts from a fresh ParsedOptions, so the options already read are not in the result, only the
// message.
ParsedOptions failure(std::string error) {
  ParsedOptions parsed;
  parsed.error = std::move(error);
  return parsed;
}

}  // namespace

ParsedOptions parseScanOptions(const std::vector<std::string>& arguments) {
  ParsedOptions parsed;
  ScanOptions& o = parsed.options;
  bool optionsEnded = false;
  bool slopeOnly = false;  // --length, --threshold, --method or --as-comparison given
  // Kept apart from the value, because a --sensitivity equal to the default could not be told from
  // none at all.
  bool sensitivityGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Only a leading "--" makes an option: "-" and "-x" are taken as file names, and so is
    // everything after a bare "--", which lets a file name begin with two dashes.
    if (optionsEnded || argument.size() < 2 || argument.compare(0, 2, "--") != 0) {
      o.files.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    const std::size_t equals = argument.find('=');
    // Without "=", `equals` is npos and the whole argument becomes the name.
    const std::string name = argument.substr(0, equals);
    const bool flag =
        name == "--first" || name == "--help" || name == "--timing" || name == "--list" || name == "--merge" ||
        name == "--version";
    if (flag) {
      // Refuses "--first=" as well, since the sign alone counts as giving a value.
      if (equals != std::string::npos) return failure(name + " takes no value");
      if (name == "--first") o.first = true;
      if (name == "--help") o.help = true;
      if (name == "--timing") o.timing = true;
      if (name == "--list") o.list = true;
      if (name == "--merge") o.merge = true;
      if (name == "--version") o.version = true;
      continue;
    }
    static constexpr std::string_view valueOptions[] = {"--patterns", "--only",        "--length",  "--threshold",
                                                        "--format",   "--levels",      "--plot",    "--check-files",
                                                        "--threads",  "--method",      "--shard",   "--files-from",
                                                        "--summary",  "--as-comparison", "--detector",
                                                        "--sensitivity"};
    // Tested before a value is fetched, so that a misspelt last option is called unknown rather
    // than said to need a value. A new option with a value needs an entry in this list as well as
    // a branch below.
    if (std::find(std::begin(valueOptions), std::end(valueOptions), name) == std::end(valueOptions)) {
      return failure("unknown option " + name);
    }
    std::string value;
    if (equals != std::string::npos) {
      // Only the first "=" separates: "--levels=a=b.csv" names the file "a=b.csv". "--levels="
      // gives an empty value, which the option's own branch refuses.
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // The next argument is the value whatever it looks like, even if it begins with "--".
      // Advancing i keeps the loop from reading it again as a file or an option.
      value = arguments[++i];
    } else {
      return failure(name + " needs a value");
    }

    // Only noted here, not refused, because --detector may still follow on the command line.
    slopeOnly = slopeOnly || name == "--length" || name == "--threshold" || name == "--method" ||
                name == "--as-comparison";
    if (name == "--patterns") {
      if (value.empty()) return failure("--patterns needs a directory");
      o.patternsDirectory = value;
    } else if (name == "--only") {
      const auto list = parsePatternList(value);
      if (!list) return failure("--only takes pattern numbers 1..255 separated by commas, not \"" + value + "\"");
      // Replaces an earlier list instead of adding to it: "--only 3 --only 7" leaves just 7. The
      // other options with a value work the same way, the last one given winning.
      o.only = *list;
    } else if (name == "--length") {
      const auto length = parseLength(value);
      if (!length) return failure("--length is 2.0, 2.5 or 3.0, not \"" + value + "\"");
      o.durationBlocks = *length;
    } else if (name == "--threshold") {
      const auto threshold = parseNumber(value, 0, 54);
      if (!threshold) return failure("--threshold is a level 0..54, not \"" + value + "\"");
      // The cast loses nothing, since parseNumber has already limited the value to 54.
      o.threshold = static_cast<uint8_t>(*threshold);
    } else if (name == "--format") {
      const auto format = parseFormat(value);
      if (!format) return failure("--format is table, csv, json or jsonl, not \"" + value + "\"");
      o.format = *format;
    } else if (name == "--levels") {
      if (value.empty()) return failure("--levels needs a file name");
      o.levelsFile = value;
    } else if (name == "--plot") {
      if (value.empty()) return failure("--plot needs a file name");
      o.plotFile = value;
    } else if (name == "--check-files") {
      if (value.empty()) return failure("--check-files needs a directory");
      o.checkFilesDirectory = value;
    } else if (name == "--threads") {
      const auto threads = parseNumber(value, 1, 1024);
      if (!threads) return failure("--threads is a number 1..1024, not \"" + value + "\"");
      o.threads = *threads;
    } else if (name == "--shard") {
      const auto shard = parseShard(value);
      if (!shard) return failure("--shard is K/N with 1 <= K <= N, not \"" + value + "\"");
      o.shard = *shard;
    } else if (name == "--files-from") {
      if (value.empty()) return failure("--files-from needs a file name or -");
      o.filesFrom = value;
    } else if (name == "--as-comparison") {
      // The limit lies below 4294967295, the largest value of a 32-bit unsigned, so it fits the
      // type parseNumber works in.
      const auto sample = parseNumber(value, 0, 4000000000u);
      if (!sample) return failure("--as-comparison takes the input sample of the first block, not \"" + value + "\"");
      o.comparisonStart = *sample;
    } else if (name == "--summary") {
      if (value.empty()) return failure("--summary needs a file name");
      o.summaryFile = value;
    } else if (name == "--detector") {
      if (value != "slope" && value != "spectral") return failure("--detector is slope or spectral, not \"" + value + "\"");
      o.detector = value == "slope" ? Detector::slope : Detector::spectral;
    } else if (name == "--sensitivity") {
      const auto sensitivity = parseNumber(value, 0, 10);
      if (!sensitivity) return failure("--sensitivity is a number 0..10, not \"" + value + "\"");
      o.sensitivity = static_cast<int>(*sensitivity);
      sensitivityGiven = true;
    } else if (name == "--method") {
      const auto method = parseMethod(value);
      if (!method) return failure("--method is auto, popcount or fft, not \"" + value + "\"");
      o.method = *method;
    }
  }
  // From here on the options are checked against each other, once all are known: "--threshold 30
  // --detector spectral" is refused in either order.
  if (o.detector == Detector::spectral && slopeOnly) {
    return failure("--length, --threshold, --method and --as-comparison belong to the slope detector; the spectral "
                   "detector takes --sensitivity");
  }
  if (o.detector == Detector::slope && sensitivityGiven) return failure("--sensitivity belongs to --detector=spectral");
  if (o.list && o.merge) return failure("--list and --merge exclude each other");
  if (o.list && (!o.files.empty() || o.filesFrom || o.shard)) return failure("--list takes no sound files");
  if (o.summaryFile && !o.merge) return failure("--summary belongs to --merge");
  if (o.merge && (o.shard || o.filesFrom)) return failure("--merge takes the outputs to join, not a file list");
  // With --help the outputs may be missing, so that "--merge --help" is accepted.
  if (o.merge && o.files.empty() && !o.help) return failure("--merge needs the outputs to join");
  // A --files-from list is enough here although it has not been read, so a successful parse with
  // empty `files` does not yet mean there is something to scan.
  if (!o.help && !o.version && !o.list && o.files.empty() && !o.filesFrom) return failure("no sound file given");
  parsed.ok = true;
  return parsed;
}

// The ranges and defaults in this text are written by hand and not taken from the parser. A
// changed limit, such as 0..54 for --threshold, has to be changed here, in its parseNumber call
// and in the error message.
const char* scanUsage() {
  return "Usage: orvanne-scan [options] FILE...\n"
         "       orvanne-scan --list [--patterns DIR] [--only N,...] [--format F]\n"
         "       orvanne-scan --merge [--format F] [--summary FILE] OUTPUT.jsonl...\n"
         "Listens to sound files with the detector of comparison mode and prints every coincidence.\n"
         "\n"
         "  --patterns DIR       the pattern files pattXXX.wav (default: patterns)\n"
         "  --only N,N,...       compare only these pattern numbers (default: all, up to 255)\n"
         "  --length 2.0|2.5|3.0 seconds of each pattern compared (default: 3.0)\n"
         "  --threshold N        coincidence level 0..54 (default: 29)\n"
         "  --format table|csv|json|jsonl\n"
         "                       how the coincidences are printed (default: table)\n"
         "  --levels FILE.csv    write the level of every pattern for every block\n"
         "  --plot FILE.png      draw the levels over time, one band per pattern\n"
         "  --check-files DIR    save the 3.0 s before each coincidence as a check file\n"
         "  --detector slope|spectral\n"
         "                       slope: comparison mode's own (default); spectral: hears the patterns in\n"
         "                       noise and other rooms, one row per event at its peak, its score in %\n"
         "  --sensitivity N      the spectral detector's, 0 (fewest false alarms) .. 10 (default: 5)\n"
         "  --first              stop at the first coincidence; its pattern number is the exit status\n"
         "  --threads N          decoding and correlation threads (default: one per processor)\n"
         "  --method auto|popcount|fft\n"
         "                       how the correlation is computed; the results are the same\n"
         "  --timing             report decoding, conditioning and correlation times on standard error\n"
         "  --files-from FILE    scan the files listed in FILE too, one a line (- for standard input)\n"
         "  --shard K/N          scan only part K of N of the files, split by their lengths\n"
         "  --as-comparison N    blocks from input sample N on, from the states comparison mode starts from\n"
         "                       (N: what orvanne states at the end of a comparison started with /i)\n"
         "  --list               list the pattern files with remark, stamp and acceptance, and scan nothing\n"
         "  --merge              join JSON Lines outputs of earlier runs, sorted by file and time\n"
         "  --summary FILE       with --merge, write the coincidences per pattern to FILE\n"
         "  --help               this text\n"
         "  --version            print the version and exit\n"
         "\n"
         "Exit status: 0, the pattern number with --first, 2 for bad options or unreadable files.\n";
}

}  // namespace scan
