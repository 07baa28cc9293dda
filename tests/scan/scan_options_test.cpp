#include "scan/scan_options.hpp"

#include <gtest/gtest.h>

namespace scan {
namespace {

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
  const ParsedOptions parsed = parseScanOptions(
      {"--patterns", "mine", "--only=12,3,7,3", "--length", "2.5", "--threshold=54", "a.wav", "--format", "json",
       "--levels=l.csv", "--plot", "p.png", "--check-files=c", "--first", "--threads", "3", "--method=fft", "--",
       "--odd-name.wav"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  const ScanOptions& o = parsed.options;
  EXPECT_EQ(o.patternsDirectory, "mine");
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

TEST(ScanOptions, LengthsAreTheProgramsThree) {
  EXPECT_EQ(parseScanOptions({"--length=2.0", "a"}).options.durationBlocks, 48);
  EXPECT_EQ(parseScanOptions({"--length=2.5", "a"}).options.durationBlocks, 60);
  EXPECT_EQ(parseScanOptions({"--length=3.0", "a"}).options.durationBlocks, 72);
}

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
  };
  for (const auto& arguments : bad) {
    const ParsedOptions parsed = parseScanOptions(arguments);
    EXPECT_FALSE(parsed.ok) << ::testing::PrintToString(arguments);
    EXPECT_FALSE(parsed.error.empty());
  }
}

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
