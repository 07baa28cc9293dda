/*
 * Feeds argument lists to parseScanOptions and checks the ParsedOptions that comes back: on
 * success ok is true and options holds the values, on refusal ok is false and error carries a
 * message. Lists that should pass go through ASSERT_TRUE(parsed.ok) before their options are read
 * where several fields are checked, so a refusal shows its own message instead of a string of
 * wrong values. The refusals cover single bad values as well as options that do not go together.
 * The tests share no state and touch no files, so names such as night.wav need not exist.
 */
#include "scan/scan_options.hpp"

#include <gtest/gtest.h>

namespace scan {
namespace {

// The 72 blocks and the threshold of 29 are also what scan_program_test.cpp hands to its reference
// engine, so a changed default here makes the runs there differ from their reference.
TEST(ScanOptions, DefaultsAreComparisonModesOwn) {
  const ParsedOptions parsed = parseScanOptions({"night.wav"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  const ScanOptions& o = parsed.options;
  EXPECT_EQ(o.files, std::vector<std::string>{"night.wav"});
  EXPECT_EQ(o.patternsDirectory, "patterns");
  EXPECT_TRUE(o.only.empty());
  EXPECT_EQ(o.durationBlocks, 72);
  EXPECT_EQ(o.threshold, 29);
  EXPECT_EQ(o.format, ReportFormat::table);
  EXPECT_FALSE(o.first);
  EXPECT_EQ(o.method, CorrelationMethod::automatic);
}

TEST(ScanOptions, ValuesWithEqualsOrAsTheNextArgument) {
  // One list mixes both spellings of a value and puts a.wav between options, so a file name does
  // not end option reading. The "--" does: after it "--odd-name.wav" counts as a file.
  const ParsedOptions parsed = parseScanOptions(
      {"--patterns", "mine", "--only=12,3,7,3", "--length", "2.5", "--threshold=54", "a.wav", "--format", "json",
       "--levels=l.csv", "--plot", "p.png", "--check-files=c", "--first", "--threads", "3", "--method=fft", "--",
       "--odd-name.wav"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  const ScanOptions& o = parsed.options;
  EXPECT_EQ(o.patternsDirectory, "mine");
  // The list 12,3,7,3 keeps the order of first mention and drops the second 3; it is not sorted.
  EXPECT_EQ(o.only, (std::vector<uint8_t>{12, 3, 7}));
  EXPECT_EQ(o.durationBlocks, 60);
  EXPECT_EQ(o.threshold, 54);
  EXPECT_EQ(o.format, ReportFormat::json);
  EXPECT_EQ(o.levelsFile, "l.csv");
  EXPECT_EQ(o.plotFile, "p.png");
  EXPECT_EQ(o.checkFilesDirectory, "c");
  EXPECT_TRUE(o.first);
  EXPECT_EQ(o.threads, 3u);
  EXPECT_EQ(o.method, CorrelationMethod::fft);
  EXPECT_EQ(o.files, (std::vector<std::string>{"a.wav", "--odd-name.wav"}));
}

// A second is 24 blocks, so 2.0, 2.5 and 3.0 give 48, 60 and 72.
TEST(ScanOptions, LengthsAreTheProgramsThree) {
  EXPECT_EQ(parseScanOptions({"--length=2.0", "a"}).options.durationBlocks, 48);
  EXPECT_EQ(parseScanOptions({"--length=2.5", "a"}).options.durationBlocks, 60);
  EXPECT_EQ(parseScanOptions({"--length=3.0", "a"}).options.durationBlocks, 72);
}

// Rows such as "--threshold=55" carry the file "a", so that a missing file cannot be the reason
// for the refusal. A length is matched by its spelling: "3.0" is taken above, "3" is not.
TEST(ScanOptions, BadCommandLinesAreRefused) {
  const std::vector<std::vector<std::string>> bad{
      {},                                   // no file
      {"--threshold=55", "a"},              // above the level scale
      {"--threshold=-1", "a"},
      {"--threshold=2x", "a"},
      {"--length=3", "a"},
      {"--length=2.25", "a"},
      {"--only=0", "a"},
      {"--only=256", "a"},
      {"--only=3,,7", "a"},
      {"--only=", "a"},
      {"--format=xml", "a"},
      {"--threads=0", "a"},
      {"--method=gpu", "a"},
      {"--first=yes", "a"},
      {"--levels"},                          // value missing at the end
      {"--patterns=", "a"},
      {"--colour", "a"},                     // unknown
      {"--shard=3/2", "a"},                  // a part beyond the count
      {"--shard=1/0", "a"},
      {"--shard=2", "a"},
      {"--files-from="},
      {"--as-comparison=-1", "a"},
      {"--as-comparison=312.5", "a"},
      {"--list", "a.wav"},                   // --list scans nothing
      {"--list", "--merge"},
      {"--merge"},                           // nothing to join
      {"--merge", "--shard=1/2", "a.jsonl"},
      {"--summary=s.txt", "a"},              // only with --merge
  };
  for (const auto& arguments : bad) {
    const ParsedOptions parsed = parseScanOptions(arguments);
    // PrintToString copes with the empty first row, where naming arguments[0] would read past the
    // end.
    EXPECT_FALSE(parsed.ok) << ::testing::PrintToString(arguments);
    EXPECT_FALSE(parsed.error.empty());
  }
}

TEST(ScanOptions, TheDetectorAndItsSensitivity) {
  EXPECT_EQ(parseScanOptions({"a"}).options.detector, Detector::slope);
  const ParsedOptions parsed = parseScanOptions({"--detector=spectral", "--sensitivity", "8", "a"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(parsed.options.detector, Detector::spectral);
  EXPECT_EQ(parsed.options.sensitivity, 8);
  EXPECT_EQ(parseScanOptions({"--detector=spectral", "a"}).options.sensitivity, 5);
  EXPECT_TRUE(parseScanOptions({"--detector=slope", "--threshold=20", "a"}).ok);
  // Options of one detector are refused with the other, in whatever order they come:
  // "--length=2.0" stands before "--detector=spectral" and is still refused, so the check has to
  // wait until the detector is known.
  const std::vector<std::vector<std::string>> refused = {
      {"--detector=fast", "a"},
      {"--detector=spectral", "--sensitivity=11", "a"},
      {"--detector=spectral", "--sensitivity=-1", "a"},
      {"--sensitivity=8", "a"},  // the slope detector has none
      {"--detector=spectral", "--threshold=20", "a"},
      {"--length=2.0", "--detector=spectral", "a"},
      {"--detector=spectral", "--method=fft", "a"},
      {"--detector=spectral", "--as-comparison=312", "a"},
  };
  for (const auto& arguments : refused) {
    const ParsedOptions bad = parseScanOptions(arguments);
    EXPECT_FALSE(bad.ok) << arguments[0] << " " << arguments[1];
    EXPECT_FALSE(bad.error.empty());
  }
}

// Files may be left out when "--files-from" names their source or "--list" asks for no scan.
TEST(ScanOptions, ArchiveOptions) {
  const ParsedOptions parts = parseScanOptions({"--files-from=-", "--shard", "3/8", "--format=jsonl"});
  ASSERT_TRUE(parts.ok) << parts.error;
  EXPECT_TRUE(parts.options.files.empty());
  EXPECT_EQ(parts.options.filesFrom, "-");
  // The shard is tested for presence first, because the next two lines dereference it.
  ASSERT_TRUE(parts.options.shard);
  EXPECT_EQ(parts.options.shard->index, 3u);
  EXPECT_EQ(parts.options.shard->count, 8u);
  EXPECT_EQ(parts.options.format, ReportFormat::jsonl);
  const ParsedOptions list = parseScanOptions({"--list", "--patterns=p"});
  ASSERT_TRUE(list.ok) << list.error;
  EXPECT_TRUE(list.options.list);
  const ParsedOptions merge = parseScanOptions({"--merge", "--summary=s.txt", "a.jsonl", "b.jsonl"});
  ASSERT_TRUE(merge.ok) << merge.error;
  EXPECT_EQ(merge.options.summaryFile, "s.txt");
  EXPECT_EQ(merge.options.files, (std::vector<std::string>{"a.jsonl", "b.jsonl"}));
  EXPECT_EQ(parseScanOptions({"--as-comparison=312", "a"}).options.comparisonStart, 312u);
}

// The message gives the name without "=1". The first call has no file either, yet the unknown
// option is what gets reported.
TEST(ScanOptions, AnUnknownOptionIsNamed) {
  EXPECT_EQ(parseScanOptions({"--bogus"}).error, "unknown option --bogus");
  EXPECT_EQ(parseScanOptions({"--bogus=1", "a"}).error, "unknown option --bogus");
}

TEST(ScanOptions, HelpAndVersionNeedNoFile) {
  const ParsedOptions help = parseScanOptions({"--help"});
  ASSERT_TRUE(help.ok);
  EXPECT_TRUE(help.options.help);
  const ParsedOptions version = parseScanOptions({"--version"});
  ASSERT_TRUE(version.ok);
  EXPECT_TRUE(version.options.version);
  EXPECT_EQ(parseScanOptions({"--version=1"}).error, "--version takes no value");
}

}  // namespace
}  // namespace scan
