/*
 * Loads pattern directories from disk and checks which files become patterns, which are reported
 * as problems and which paths fail as a whole. The fixture writes a small directory before each
 * test; loadPatternSet then runs on it, on a renamed directory or on wrong paths, and numbersOf
 * reduces a result to its pattern numbers for comparison.
 */
#include "scan/pattern_set.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/host/cp866.hpp"
#include "scan_fixtures.hpp"

namespace scan {
namespace {

namespace fs = std::filesystem;

// Every character must have a CP866 code, because the result of the lookup is dereferenced
// directly.
std::string cp866(const std::u32string& text) {
  std::string bytes;
  for (const char32_t c : text) bytes += static_cast<char>(*platform::unicodeToCp866(c));
  return bytes;
}

std::vector<uint8_t> numbersOf(const PatternSet& set) {
  std::vector<uint8_t> numbers;
  for (const ScanPattern& p : set.patterns) numbers.push_back(p.number);
  return numbers;
}

class PatternSetTest : public ::testing::Test {
 protected:
  // Files 3 and 9 hold noise that is accepted, file 5 only zero samples, which makes it the
  // refused one.
  void SetUp() override {
    testing::writePatternFile(scratch.path(), 3, testing::noiseBurst(1), cp866(U"Дверь 3"));
    testing::writePatternFile(scratch.path(), 5, testing::PatternSamples{}, "quiet");
    testing::writePatternFile(scratch.path(), 9, testing::noiseBurst(2), "");
    // Not a pattern file: the catalogue takes only files of exactly 37164 bytes.
    std::ofstream(scratch.path() / "patterns" / "patt011.wav") << "short";
  }
  testing::ScratchDirectory scratch;
};

TEST_F(PatternSetTest, TakesEveryValidFileAndReportsTheRefusedOnes) {
  const PatternSet set = loadPatternSet((scratch.path() / "patterns").string(), {});
  ASSERT_TRUE(set.ok) << set.error;
  EXPECT_EQ(numbersOf(set), (std::vector<uint8_t>{3, 9}));
  ASSERT_EQ(set.problems.size(), 1u);
  EXPECT_EQ(set.problems[0].number, 5);
  EXPECT_EQ(set.problems[0].kind, PatternProblemKind::refused);
  EXPECT_EQ(set.problems[0].balanceCount, 0);
  EXPECT_EQ(set.patterns[0].remark, "Дверь 3");
  // Five Cyrillic letters, a space and a digit take one byte each in CP866, where the UTF-8 remark
  // takes 12.
  EXPECT_EQ(set.patterns[0].remarkBytes.size(), 7u);
  EXPECT_EQ(set.patterns[1].remark, "");
  for (const ScanPattern& p : set.patterns) {
    EXPECT_GE(p.balanceCount, matching::lowestBalanceCount);
    EXPECT_LE(p.balanceCount, matching::highestBalanceCount);
  }
}

TEST_F(PatternSetTest, OnlyNamesPatternsAndReportsThoseWithoutAFile) {
  // The request is out of order, yet the problems are expected ascending: 4, then 11. File 5 is
  // not asked for, so its refusal is not reported.
  const PatternSet set = loadPatternSet((scratch.path() / "patterns").string(), {11, 9, 4});
  ASSERT_TRUE(set.ok);
  EXPECT_EQ(numbersOf(set), (std::vector<uint8_t>{9}));
  ASSERT_EQ(set.problems.size(), 2u);
  EXPECT_EQ(set.problems[0].number, 4);
  EXPECT_EQ(set.problems[0].kind, PatternProblemKind::missing);
  EXPECT_EQ(set.problems[1].number, 11);
  EXPECT_EQ(set.problems[1].kind, PatternProblemKind::missing);
}

TEST_F(PatternSetTest, ADirectoryOfAnyNameServes) {
  fs::rename(scratch.path() / "patterns", scratch.path() / "Door Bells");
  // The reference comes from a copy named patterns, taken after the rename, so both directories
  // hold the same files.
  const PatternSet expected = [&] {
    fs::create_directories(scratch.path() / "copy");
    fs::copy(scratch.path() / "Door Bells", scratch.path() / "copy" / "patterns");
    return loadPatternSet((scratch.path() / "copy" / "patterns").string(), {});
  }();
  for (const std::string name : {"Door Bells", "Door Bells/", "./Door Bells/."}) {
    const PatternSet set = loadPatternSet((scratch.path() / name).string(), {});
    ASSERT_TRUE(set.ok) << name << ": " << set.error;
    EXPECT_EQ(numbersOf(set), numbersOf(expected)) << name;
    EXPECT_EQ(set.patterns[0].mask, expected.patterns[0].mask) << name;
  }
}

TEST_F(PatternSetTest, AMissingDirectoryIsAnError) {
  const PatternSet missing = loadPatternSet((scratch.path() / "nowhere").string(), {});
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.error.find("does not exist"), std::string::npos);
  // An existing file given as the directory must fail with its own message.
  const PatternSet file = loadPatternSet((scratch.path() / "patterns" / "patt003.wav").string(), {});
  EXPECT_FALSE(file.ok);
  EXPECT_NE(file.error.find("not a directory"), std::string::npos);
}

}  // namespace
}  // namespace scan
