// Listing the patterns, and an archive scanned in parts: --files-from, --shard, JSON Lines and --merge, checked
// against one run of the real orvanne-scan over the whole list.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>

#include "scan/file_list.hpp"
#include "scan_fixtures.hpp"

namespace scan {
namespace {

namespace fs = std::filesystem;
using testing::burstStartForBlock;
using testing::lines;

TEST(ShardFiles, PartsCoverEveryFileOnceBalancedAndIndependentOfTheOrder) {
  // Lengths 1..40 units, and three files whose length is unknown (0).
  std::map<std::string, uint64_t> lengths;
  for (uint64_t i = 1; i <= 40; ++i) lengths["f" + std::to_string(i)] = i * 1000;
  for (const char* unknown : {"u1", "u2", "u3"}) lengths[unknown] = 0;
  const FileWeight weight = [&](const std::string& file) { return lengths.at(file); };
  std::vector<std::string> files;
  for (const auto& [file, length] : lengths) files.push_back(file);
  std::vector<std::string> reversed(files.rbegin(), files.rend());
  std::vector<std::string> shuffled = files;
  std::rotate(shuffled.begin(), shuffled.begin() + 17, shuffled.end());

  for (const uint32_t count : {1u, 3u, 8u}) {
    std::multiset<std::string> covered;
    uint64_t lightest = UINT64_MAX;
    uint64_t heaviest = 0;
    for (uint32_t k = 1; k <= count; ++k) {
      const std::vector<std::string> part = shardFiles(files, {k, count}, weight);
      // The same part whatever the order of the list, and in the list's order.
      std::vector<std::string> fromReversed = shardFiles(reversed, {k, count}, weight);
      std::reverse(fromReversed.begin(), fromReversed.end());
      EXPECT_EQ(fromReversed, part) << k << "/" << count;
      std::vector<std::string> fromShuffled = shardFiles(shuffled, {k, count}, weight);
      std::sort(fromShuffled.begin(), fromShuffled.end());
      EXPECT_EQ(fromShuffled, part) << k << "/" << count;
      uint64_t load = 0;
      for (const std::string& file : part) load += lengths.at(file);
      lightest = std::min(lightest, load);
      heaviest = std::max(heaviest, load);
      covered.insert(part.begin(), part.end());
    }
    EXPECT_EQ(covered, std::multiset<std::string>(files.begin(), files.end())) << count;
    // Longest first to the lightest part: here the parts differ by less than the last round of files dealt
    // out, and none is more than 5 % above the mean.
    EXPECT_LE(heaviest - lightest, count * 1000u) << count;
    EXPECT_LE(heaviest * count, 820000u * 21 / 20) << count;
  }
  // More parts than files: the rest are empty, and a file named twice is scanned twice.
  const std::vector<std::string> twice{"f3", "f1", "f3"};
  std::multiset<std::string> covered;
  for (uint32_t k = 1; k <= 5; ++k) {
    const auto part = shardFiles(twice, {k, 5}, weight);
    EXPECT_LE(part.size(), 1u);
    covered.insert(part.begin(), part.end());
  }
  EXPECT_EQ(covered, std::multiset<std::string>(twice.begin(), twice.end()));
}

// Patterns 3 and 9 are noise bursts, 5 silence (refused), 7 an unreadable file; twelve recordings of different
// lengths, some with bursts in them.
class ScanArchive : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scene = std::make_unique<Scene>();
    scene->patterns = {testing::noiseBurst(1), testing::PatternSamples{}, testing::noiseBurst(2)};
  }
  static void TearDownTestSuite() { scene.reset(); }

  void SetUp() override {
    testing::writePatternFile(scratch.path(), 3, scene->patterns[0], "Door", "10:12  20 Nov 2001");
    testing::writePatternFile(scratch.path(), 5, scene->patterns[1], "quiet, \"very\"");
    testing::writePatternFile(scratch.path(), 9, scene->patterns[2], "\x84\xa2\xa5\xe0\xec");  // Дверь
  }

  // Recording i: 80 + 23 i blocks, pattern 3's burst ending in block 75 + i when i is even, pattern 9's in
  // block 78 when i is a multiple of 3.
  std::vector<std::string> writeRecordings(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
      std::vector<std::pair<const testing::PatternSamples*, std::size_t>> bursts;
      if (i % 2 == 0) bursts.push_back({&scene->patterns[0], burstStartForBlock(75 + i)});
      if (i % 3 == 0) bursts.push_back({&scene->patterns[2], burstStartForBlock(78)});
      const std::string name = "rec" + std::string(1, static_cast<char>('a' + (i * 7) % count)) + ".wav";
      testing::writeInput(scratch.file(name), testing::inputWithBursts(80 + 23 * i, 50 + i, bursts));
      names.push_back(name);
    }
    return names;
  }

  testing::ProgramRun run(const std::vector<std::string>& arguments, const fs::path& input = {}) {
    return testing::runScanProgram(arguments, scratch.path(), {}, input);
  }

  void writeList(const std::string& name, const std::vector<std::string>& files) {
    std::ofstream list(scratch.path() / name);
    for (const std::string& file : files) list << file << "\n\n";  // empty lines are skipped
  }

  struct Scene {
    std::vector<testing::PatternSamples> patterns;
  };
  static std::unique_ptr<Scene> scene;
  testing::ScratchDirectory scratch;
};
std::unique_ptr<ScanArchive::Scene> ScanArchive::scene;

TEST_F(ScanArchive, ListsEveryPatternFileWithItsVerdict) {
  // A file of the pattern length that is no sound at all: the catalogue takes it, its samples are noise.
  std::ofstream(scratch.path() / "patterns" / "patt007.wav", std::ios::binary) << std::string(37164, '\x7f');
  // Not 37164 bytes: no pattern for the program, not listed.
  std::ofstream(scratch.path() / "patterns" / "patt008.wav", std::ios::binary) << "RIFF";

  const auto table = run({"--list"});
  EXPECT_EQ(table.status, 0) << table.err;
  const auto tableLines = lines(table.out);
  ASSERT_EQ(tableLines.size(), 5u) << table.out;
  EXPECT_EQ(tableLines[0],
            "pattern  remark                            created             samples  acceptable  rising");
  EXPECT_EQ(tableLines[1].substr(0, 84), "    003  Door                              10:12  20 Nov 2001    18432  yes         ");
  EXPECT_EQ(tableLines[2], "    005  quiet, \"very\"                                           18432  no               0");
  EXPECT_EQ(tableLines[3].substr(0, 9), "    007  ");
  EXPECT_EQ(tableLines[4].substr(0, 24), "    009  Дверь     ");

  const auto csv = run({"--list", "--format=csv", "--only=9,5,4", "--patterns", "patterns"});
  EXPECT_EQ(csv.status, 0) << csv.err;
  const auto csvLines = lines(csv.out);
  ASSERT_EQ(csvLines.size(), 3u) << csv.out;
  EXPECT_EQ(csvLines[0], "pattern,remark,created,samples,acceptable,rising");
  EXPECT_EQ(csvLines[1], "5,\"quiet, \"\"very\"\"\",,18432,no,0");
  EXPECT_EQ(csvLines[2].substr(0, 24), "9,Дверь,,18432,yes,");
  EXPECT_NE(csv.err.find("no pattern file patt004.wav in patterns"), std::string::npos) << csv.err;

  // The rising count of an accepted pattern lies in the acceptance window, and the JSON forms carry it.
  const int rising = std::stoi(csvLines[2].substr(csvLines[2].rfind(',') + 1));
  EXPECT_GE(rising, 8732);
  EXPECT_LE(rising, 9699);
  const auto json = run({"--list", "--format=json", "--only=5,9"});
  EXPECT_EQ(json.out, "[\n  {\"pattern\": 5, \"remark\": \"quiet, \\\"very\\\"\", \"created\": \"\", \"samples\": 18432, "
                      "\"acceptable\": false, \"rising\": 0},\n  {\"pattern\": 9, \"remark\": \"Дверь\", \"created\": "
                      "\"\", \"samples\": 18432, \"acceptable\": true, \"rising\": " +
                          std::to_string(rising) + "}\n]\n");
  EXPECT_EQ(run({"--list", "--format=jsonl", "--only=1"}).out, "");

  const auto missing = run({"--list", "--patterns=nowhere"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("nowhere does not exist"), std::string::npos) << missing.err;
  EXPECT_EQ(run({"--list", "a.wav"}).status, 2);
}

TEST_F(ScanArchive, PartsJoinedEqualOneRunByteForByte) {
  std::vector<std::string> files = writeRecordings(12);
  std::sort(files.begin(), files.end());
  // A single run with the sorted list as arguments: its rows are in file and time order already.
  std::vector<std::string> arguments{"--format=jsonl", "--only=3,9", "--threads=2"};
  arguments.insert(arguments.end(), files.begin(), files.end());
  const auto whole = run(arguments);
  ASSERT_EQ(whole.status, 0) << whole.err;
  ASSERT_GE(lines(whole.out).size(), 8u) << whole.out;
  EXPECT_EQ(lines(whole.out)[0].substr(0, 26), "{\"file\": \"reca.wav\", \"time");

  // The list in another order, read from a file in three parts and from standard input in two.
  std::vector<std::string> shuffled = files;
  std::rotate(shuffled.begin(), shuffled.begin() + 5, shuffled.end());
  writeList("list.txt", shuffled);
  for (const uint32_t count : {3u, 2u}) {
    std::vector<std::string> outputs;
    std::string joined;
    std::multiset<std::string> seen;
    for (uint32_t k = 1; k <= count; ++k) {
      const std::string shard = "--shard=" + std::to_string(k) + "/" + std::to_string(count);
      const auto part = count == 3 ? run({"--format=jsonl", "--only=3,9", shard, "--files-from=list.txt"})
                                   : run({"--format", "jsonl", "--only=3,9", shard, "--files-from", "-"},
                                         scratch.path() / "list.txt");
      ASSERT_EQ(part.status, 0) << part.err;
      const std::string name = "part" + std::to_string(k) + ".jsonl";
      std::ofstream(scratch.path() / name, std::ios::binary) << part.out;
      outputs.push_back(name);
      joined += part.out;
      for (const std::string& line : lines(part.out)) seen.insert(line);
    }
    // Every row once, and nothing else.
    const auto wholeLines = lines(whole.out);
    EXPECT_EQ(seen, std::multiset<std::string>(wholeLines.begin(), wholeLines.end())) << count;
    EXPECT_NE(joined, whole.out) << "the parts are expected to come in another order";

    std::vector<std::string> merge{"--merge", "--format=jsonl", "--summary=summary.txt"};
    merge.insert(merge.end(), outputs.rbegin(), outputs.rend());
    const auto merged = run(merge);
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(merged.out, whole.out) << count;
  }
  // The summary of the last merge, and the merge into CSV equal to a single run's CSV.
  std::ifstream summary(scratch.path() / "summary.txt");
  std::string summaryText((std::istreambuf_iterator<char>(summary)), {});
  EXPECT_NE(summaryText.find("outputs joined: 2\ncoincidences: "), std::string::npos) << summaryText;
  EXPECT_NE(summaryText.find("    003  Door     "), std::string::npos) << summaryText;
  EXPECT_NE(summaryText.find("    009  Дверь     "), std::string::npos) << summaryText;
  arguments[0] = "--format=csv";
  EXPECT_EQ(run({"--merge", "--format=csv", "part2.jsonl", "part1.jsonl"}).out, run(arguments).out);
}

TEST_F(ScanArchive, BadListsAndOutputsAreRefused) {
  const auto noList = run({"--files-from=absent.txt"});
  EXPECT_EQ(noList.status, 2);
  EXPECT_NE(noList.err.find("cannot read the file list absent.txt"), std::string::npos) << noList.err;

  std::ofstream(scratch.path() / "bad.jsonl") << "{\"file\": \"a.wav\", \"time\": 4.208, \"pattern\": 3, "
                                                 "\"remark\": \"x\", \"level\": 30}\n"
                                                 "{\"file\": \"a.wav\", \"time\": 4.2081, \"pattern\": 3, "
                                                 "\"remark\": \"x\", \"level\": 30}\n";
  const auto bad = run({"--merge", "bad.jsonl"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_NE(bad.err.find("bad.jsonl line 2 is not a coincidence row"), std::string::npos) << bad.err;
  EXPECT_EQ(run({"--merge", "absent.jsonl"}).status, 2);
  EXPECT_EQ(run({"--merge"}).status, 2);
  EXPECT_EQ(run({"--shard=4/3", "a.wav"}).status, 2);
  EXPECT_EQ(run({"--shard=0/3", "a.wav"}).status, 2);
  EXPECT_EQ(run({"--shard=1", "a.wav"}).status, 2);

  // A part with nothing to do prints nothing and succeeds.
  const std::vector<std::string> one = writeRecordings(1);
  writeList("one.txt", one);
  // The parts are balanced by the lengths the headers state, in samples of 6144 Hz.
  EXPECT_EQ(headerWeight(scratch.file(one[0])), 80u * 256);
  EXPECT_EQ(headerWeight(scratch.file("bad.jsonl")), 0u);
  EXPECT_EQ(headerWeight(scratch.file("absent.wav")), 0u);
  // Comparison mode does not start with a pattern it refuses: a scan on its grid says so.
  const auto refused = run({"--as-comparison=312", "--only=3,5", one[0]});
  EXPECT_EQ(refused.status, 0) << refused.err;
  EXPECT_NE(refused.err.find("comparison mode would refuse to start with pattern 005"), std::string::npos)
      << refused.err;
  const auto empty = run({"--format=jsonl", "--only=3", "--shard=2/2", "--files-from=one.txt"});
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_EQ(empty.out, "");
}

}  // namespace
}  // namespace scan
