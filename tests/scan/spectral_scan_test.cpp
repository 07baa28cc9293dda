// Whole runs of the real orvanne-scan with --detector=spectral: a chime recorded as a pattern, recordings with
// it at known places among noise and other sounds, and every output read back.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

#include "scan/pattern_set.hpp"
#include "scan/spectral_search.hpp"
#include "scan_fixtures.hpp"

namespace scan {
namespace {

namespace fs = std::filesystem;
using testing::lines;
using testing::runScanProgram;

// Four struck notes from `at` seconds, added into `samples`.
void addChime(testing::Samples& samples, double at, const double (&notes)[4]) {
  for (int i = 0; i < 4; ++i) {
    const auto first = static_cast<std::size_t>((at + 0.4 * i) * 6144);
    for (std::size_t n = 0; n < 7000 && first + n < samples.size(); ++n) {
      const double t = static_cast<double>(n) / 6144;
      const double v = 9000.0 * std::exp(-t / 0.4) * std::min(1.0, t / 0.003) *
                       std::sin(2 * std::numbers::pi * notes[i] * t);
      samples[first + n] = static_cast<int16_t>(std::clamp(samples[first + n] + v, -32768.0, 32767.0));
    }
  }
}

constexpr double chimeNotes[4] = {523.3, 659.3, 784.0, 1046.5};
constexpr double otherNotes[4] = {880.0, 740.0, 587.3, 440.0};

// Pattern 3 is the chime in a quiet room; pattern 5 is silence, which the slope detector refuses and the
// spectral one takes (and never hears). hall.wav: 60 s of noise, the chime at 5 s and at 40 s, another tune
// at 22 s.
class SpectralScan : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::PatternSamples chime{};
    const testing::Samples room = testing::noise(chime.size(), 4, 20);
    testing::Samples recording(room.begin(), room.end());
    addChime(recording, 0.3, chimeNotes);
    std::copy(recording.begin(), recording.end(), chime.begin());
    testing::writePatternFile(scratch.path(), 3, chime, "chime");
    testing::writePatternFile(scratch.path(), 5, testing::PatternSamples{}, "quiet");
    testing::Samples hall = testing::noise(60 * 6144, 5, 1500);
    addChime(hall, 5.0, chimeNotes);
    addChime(hall, 22.0, otherNotes);
    addChime(hall, 40.0, chimeNotes);
    testing::writeInput(scratch.file("hall.wav"), hall);
  }

  testing::ScratchDirectory scratch;
};

TEST_F(SpectralScan, PrintsOneRowPerOccurrenceAtItsPeakWithLevelsPlotAndCheckFiles) {
  const testing::ProgramRun run =
      runScanProgram({"--detector=spectral", "--format=csv", "--levels=levels.csv", "--plot=plot.png",
                      "--check-files=checks", "hall.wav"},
                     scratch.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("not acceptable"), std::string::npos) << run.err;
  const std::vector<std::string> rows = lines(run.out);
  ASSERT_EQ(rows.size(), 3u) << run.out;
  EXPECT_EQ(rows[0], "file,time,pattern,remark,level");
  // Aligned, the pattern's 3.0 s end 2.7 s after the chime began.
  double previous = 0.0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::string& row = rows[i];
    ASSERT_EQ(row.rfind("hall.wav,", 0), 0u) << row;
    const double time = std::stod(row.substr(9));
    EXPECT_NEAR(time, (i == 1 ? 5.0 : 40.0) + 2.7, 0.2) << row;
    EXPECT_GT(time, previous);
    previous = time;
    EXPECT_NE(row.find(",3,chime,"), std::string::npos) << row;
    EXPECT_GE(std::stoi(row.substr(row.rfind(',') + 1)), 60) << row;
  }
  // A row of scores in percent for every block, both patterns; the silent one never scores.
  std::ifstream levels(scratch.path() / "levels.csv");
  const std::string text((std::istreambuf_iterator<char>(levels)), {});
  const std::vector<std::string> levelRows = lines(text);
  ASSERT_EQ(levelRows.size(), 1u + 60u * 24u);
  EXPECT_EQ(levelRows[0], "file,block,time,p003,p005");
  int highest = 0;
  for (std::size_t r = 1; r < levelRows.size(); ++r) {
    const std::string& row = levelRows[r];
    EXPECT_EQ(row.substr(row.rfind(',')), ",0") << row;
    const std::size_t last = row.rfind(',');
    highest = std::max(highest, std::stoi(row.substr(row.rfind(',', last - 1) + 1)));
  }
  EXPECT_GE(highest, 60);
  EXPECT_LE(highest, 100);
  std::size_t checkFiles = 0;
  for (const auto& entry : fs::recursive_directory_iterator(scratch.path() / "checks")) {
    if (entry.is_regular_file()) {
      ++checkFiles;
      EXPECT_EQ(entry.file_size(), 37164u);
    }
  }
  EXPECT_EQ(checkFiles, 2u);
  std::ifstream plot(scratch.path() / "plot.png", std::ios::binary);
  char signature[8] = {};
  plot.read(signature, 8);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
}

TEST_F(SpectralScan, FirstEndsAtTheFirstEventWithItsPatternNumber) {
  const testing::ProgramRun run =
      runScanProgram({"--detector=spectral", "--first", "--sensitivity=5", "hall.wav"}, scratch.path());
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(lines(run.out).size(), 2u) << run.out;
}

TEST_F(SpectralScan, TheSlopeDetectorStillRefusesTheSilentPattern) {
  const testing::ProgramRun run = runScanProgram({"hall.wav"}, scratch.path());
  EXPECT_NE(run.err.find("pattern 005 is not acceptable"), std::string::npos) << run.err;
}

// The same recording in windows of 97 blocks (an event's sound, its peak and its end in different windows) and
// in one, longer than the minute and a quarter the search keeps (as the decoder's windows of 8192 blocks are):
// the same scores for every block, each once, and the same events, whose check files can be written.
TEST_F(SpectralScan, WindowsMakeNoDifference) {
  const PatternSet set = loadPatternSet((scratch.path() / "patterns").string(), {}, PatternAcceptance::any);
  ASSERT_EQ(set.patterns.size(), 2u);
  const std::vector<detector::SpectralPattern> patterns = enrolSpectralPatterns(set, 2);
  constexpr uint32_t blocks = 3900;
  testing::Samples hall = testing::noise(blocks * 256, 5, 1500);
  addChime(hall, 20.0, chimeNotes);
  const auto scanIn = [&](uint32_t windowBlocks, std::vector<uint8_t>& levels, std::vector<Coincidence>& found) {
    SpectralSearch search(patterns, detector::rivalsOf(patterns, 5), 5, false);
    InputConditioner conditioner;
    uint32_t next = 0;
    const auto take = [&](const WindowLevels& window) {
      EXPECT_EQ(window.levels.firstBlock, next);
      next += window.levels.blocks;
      levels.insert(levels.end(), window.levels.levels.begin(), window.levels.levels.end());
      for (const Coincidence& c : window.found) {
        found.push_back(c);
        const auto ring = ringAfter(search.heard(), c.block);
        EXPECT_TRUE(std::equal(ring.begin(), ring.end(), hall.begin() + (c.block + 1) * 256 - 18432,
                               [](int16_t a, int16_t b) { return std::abs(a - b) < 600; }));
      }
    };
    for (uint32_t at = 0; at < blocks; at += windowBlocks) {
      const uint32_t count = std::min(windowBlocks, blocks - at);
      take(search.scan(conditioner.condition(std::span(hall).subspan(at * 256, count * 256))));
    }
    take(search.finish());
    EXPECT_EQ(next, blocks);
  };
  std::vector<uint8_t> wholeLevels, windowLevels;
  std::vector<Coincidence> wholeFound, windowFound;
  scanIn(blocks, wholeLevels, wholeFound);
  scanIn(97, windowLevels, windowFound);
  EXPECT_EQ(windowLevels, wholeLevels);
  ASSERT_EQ(wholeFound.size(), 1u);
  ASSERT_EQ(windowFound.size(), 1u);
  EXPECT_EQ(windowFound[0].block, wholeFound[0].block);
  EXPECT_EQ(windowFound[0].level, wholeFound[0].level);
  EXPECT_NEAR(wholeFound[0].block, (20.0 + 2.7) * 24, 5);
}

// Patterns alike are found on threads as they are on one: two chimes that differ in their last note are rivals,
// the tune of other notes is no one's, and an odd number of threads leaves rows to one thread twice.
TEST(SpectralRivals, AreTheSameOnThreadsAsOnOne) {
  const auto patternOf = [](uint8_t number, const double (&notes)[4]) {
    testing::Samples recording = testing::noise(testing::PatternSamples{}.size(), 4, 20 + number);
    addChime(recording, 0.3, notes);
    return detector::enrolPattern(number, recording);
  };
  constexpr double nearlyTheChime[4] = {523.3, 659.3, 784.0, 987.8};
  const std::vector<detector::SpectralPattern> patterns = {patternOf(1, chimeNotes), patternOf(2, otherNotes),
                                                           patternOf(3, nearlyTheChime)};
  const detector::Rivals rivals = spectralRivals(patterns, 5, 2);
  EXPECT_EQ(rivals, detector::rivalsOf(patterns, 5));
  EXPECT_EQ(rivals, (detector::Rivals{{false, false, true}, {false, false, false}, {true, false, false}}));
}

}  // namespace
}  // namespace scan
