// Whole runs of the program binary on the pattern manager: recording from Line-In, replacing with the
// question, remarks in Latin and Russian letters, erasing, playing 2.0 s, the help and the performance screen,
// the screenshots, and the ways out (EXIT, and the host's close request in the waits opened from the screen).

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/support/program_run.hpp"
#include "e2e/support/run_child.hpp"
#include "platform/host/sound_file.hpp"
#include "storage/bmp_layout.hpp"
#include "storage/wav_layout.hpp"

namespace {

constexpr const char* userExitMessage = "Exit by User with ERRORLEVEL=0";
constexpr double sampleRate = 6144.0;

// Line-In sample k: odd steps, so any 65536 consecutive samples (10.6 s) are all different and each one
// tells where in the input it was taken.
int16_t lineSample(int64_t k) { return static_cast<int16_t>(static_cast<uint16_t>(k * 37 + 11)); }
int64_t linePosition(int16_t sample) {
  for (int64_t k = 0; k < 65536; ++k) {
    if (lineSample(k) == sample) return k;
  }
  return -1;
}

// The screen as the screenshot holds it: colour index per pixel, top row first.
struct Screenshot {
  bool ok = false;
  std::vector<uint8_t> pixels;  // 640 x 480
  uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * 640 + static_cast<size_t>(x)]; }
};

Screenshot readScreenshot(const std::string& bytes) {
  Screenshot shot;
  if (bytes.size() != storage::bmpFileLength) return shot;
  shot.pixels.resize(640 * 480);
  for (int y = 0; y < 480; ++y) {
    // Rows are stored bottom line first, two pixels a byte, the left one in the high half.
    const size_t row = storage::bmpHeaderSize + static_cast<size_t>(479 - y) * 320;
    for (int x = 0; x < 640; ++x) {
      const auto byte = static_cast<uint8_t>(bytes[row + static_cast<size_t>(x / 2)]);
      shot.pixels[static_cast<size_t>(y) * 640 + static_cast<size_t>(x)] =
          static_cast<uint8_t>(x % 2 == 0 ? byte >> 4 : byte & 0x0F);
    }
  }
  shot.ok = true;
  return shot;
}

// The colours a grid cell shows: how many of its 80 pixels have each colour.
std::array<int, 16> cellColourCounts(const Screenshot& shot, int row, int column) {
  std::array<int, 16> counts{};
  for (int y = row * 10; y < row * 10 + 10; ++y) {
    for (int x = column * 8; x < column * 8 + 8; ++x) ++counts[shot.at(x, y)];
  }
  return counts;
}
// Whether every cell of a text at (row, column) has pixels of `colour` and no other colour but black, and the
// blanks of the text none at all.
::testing::AssertionResult textCellsIn(const Screenshot& shot, int row, int column, const std::string& text,
                                       uint8_t colour) {
  for (size_t i = 0; i < text.size(); ++i) {
    const std::array<int, 16> counts = cellColourCounts(shot, row, column + static_cast<int>(i));
    const int lit = 80 - counts[0];
    const bool blank = text[i] == ' ';
    if ((blank && lit != 0) || (!blank && (counts[colour] == 0 || counts[colour] != lit))) {
      return ::testing::AssertionFailure() << "cell " << row << "," << column + static_cast<int>(i) << " ('"
                                           << text[i] << "') is not in colour " << int(colour);
    }
  }
  return ::testing::AssertionSuccess();
}

class ManagerRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // 12 s of the numbered input on Line-In.
    std::vector<int16_t> line(static_cast<size_t>(12 * sampleRate));
    for (size_t k = 0; k < line.size(); ++k) line[k] = lineSample(static_cast<int64_t>(k));
    const std::string error = platform::writeSoundFile(scratch.file("line.wav").string(),
                                                       platform::SoundFileType::wavPcm16, 6144, 1, line);
    ASSERT_EQ(error, "");
  }

  // A key in the first two seconds ends the spoken prompt before it starts; the manager opens just after.
  e2e::ChildRun run(const std::string& keys, std::vector<std::string> more = {}) {
    std::vector<std::string> arguments = {"--line-in=file:" + scratch.file("line.wav").string(),
                                          "--keys=" + scratch.write("keys.txt", "1 key a\n" + keys).string()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return e2e::runProgram(scratch.path(), "2001-11-20T10:12:13", arguments);
  }

  // The pattern file as the scratch directory holds it.
  std::string pattern(int n) const {
    char name[32];
    std::snprintf(name, sizeof name, "patterns/patt%03d.wav", n);
    return std::filesystem::exists(scratch.file(name)) ? scratch.read(name) : std::string();
  }
  static int16_t sampleOf(const std::string& file, int i) {
    const auto at = storage::wavHeaderSize + 2 * static_cast<size_t>(i);
    return static_cast<int16_t>(static_cast<uint8_t>(file[at]) | (static_cast<uint8_t>(file[at + 1]) << 8));
  }
  // Where in the input the pattern's sound starts, after checking that it is 18432 consecutive input samples.
  static int64_t recordedFrom(const std::string& file) {
    const int64_t start = linePosition(sampleOf(file, 0));
    for (int i = 0; i < static_cast<int>(storage::wavSampleCount); ++i) {
      if (sampleOf(file, i) != lineSample(start + i)) {
        ADD_FAILURE() << "sample " << i << " is not the input's";
        return -1;
      }
    }
    return start;
  }

  // A pattern file that a recording of silence would have left, with a remark.
  void placePattern(int n, const std::string& remark) {
    std::string bytes(storage::wavFileLength, '\0');
    const auto header = storage::encodeWavHeader(storage::WavHeader{});
    std::copy(header.begin(), header.end(), bytes.begin());
    std::array<uint8_t, storage::creationStampLength> stamp{};
    std::copy_n("09:08  01 Jan 2001", 18, stamp.begin());
    std::array<uint8_t, storage::remarkCapacity> text{};
    std::copy(remark.begin(), remark.end(), text.begin());
    const auto info = storage::encodeInfoChunk(
        storage::buildPatternInfoChunk(stamp, static_cast<uint8_t>(remark.size()), text));
    std::copy(info.begin(), info.end(), bytes.begin() + storage::infoChunkOffset);
    char name[32];
    std::snprintf(name, sizeof name, "patterns/patt%03d.wav", n);
    scratch.write(name, bytes);
  }

  e2e::ScratchDirectory scratch{"orvanne-manager"};
};

TEST_F(ManagerRun, RecordingAnEmptySlotStoresTheInputAfterItsFirstBlock) {
  // Left twice: from PLAY to RECORD of the first row. Enter records at once, the slot being empty.
  const e2e::ChildRun result = run("2 key Left\n2.3 key Left\n2.6 key Enter\n7 key Esc\n7.5 key Enter\n");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.out.find(userExitMessage), std::string::npos) << result.out;

  const std::string file = pattern(1);
  ASSERT_EQ(file.size(), 37164u);
  const auto header = storage::encodeWavHeader(storage::WavHeader{});
  EXPECT_EQ(file.substr(0, header.size()), std::string(header.begin(), header.end()));
  // The card records from the moment the loop takes the key (the next frame, 76 ms at most, and the frame's
  // trace); the file keeps the recording from its 257th sample on.
  const int64_t from = recordedFrom(file);
  EXPECT_GE(from, static_cast<int64_t>(2.6 * sampleRate) + 256);
  EXPECT_LE(from, static_cast<int64_t>(2.8 * sampleRate) + 256);
  EXPECT_EQ(file.substr(37084, 18), "10:12  20 Nov 2001");
  EXPECT_EQ(file.substr(37112, 11), "Pattern-001");
  EXPECT_EQ(file.substr(37123, 21), std::string(21, '\0'));
  EXPECT_EQ(static_cast<uint8_t>(file[37163]), 11);
}

TEST_F(ManagerRun, ReplacingAsksFirstAndNoKeepsTheFile) {
  placePattern(1, "Door bell");
  const std::string before = pattern(1);
  // Right then Enter in the question answers No.
  const e2e::ChildRun result =
      run("2 key Left\n2.3 key Left\n2.6 key Enter\n3.2 key Right\n3.5 key Enter\n4 key Esc\n4.5 key Enter\n");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(pattern(1), before);
}

TEST_F(ManagerRun, ReplacingWithYesRecordsAnewAndKeepsTheRemark) {
  placePattern(1, "Door bell");
  scratch.write("checks/check001/11201012.wav", "an old check file");
  const e2e::ChildRun result = run("2 key Left\n2.3 key Left\n2.6 key Enter\n3.2 key y\n8 key Esc\n8.5 key Enter\n");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  const std::string file = pattern(1);
  ASSERT_EQ(file.size(), 37164u);
  const int64_t from = recordedFrom(file);
  EXPECT_GE(from, static_cast<int64_t>(3.2 * sampleRate) + 256);
  EXPECT_LE(from, static_cast<int64_t>(3.4 * sampleRate) + 256);
  EXPECT_EQ(file.substr(37112, 9), "Door bell");
  EXPECT_EQ(static_cast<uint8_t>(file[37163]), 9);
  EXPECT_FALSE(std::filesystem::exists(scratch.file("checks/check001")));
}

TEST_F(ManagerRun, RemarkTypedInLatinAndRussianLettersGoesIntoTheFileAsCp866) {
  placePattern(1, "Door");
  // Left three times: PLAY, ERASE, RECORD, REMARK. Backspace four times empties the remark; F9 switches to RUS,
  // where "ghbdtn" is typed as the Russian word for hello.
  std::string keys = "2 key Left\n2.3 key Left\n2.6 key Left\n2.9 key Enter\n";
  for (int i = 0; i < 4; ++i) keys += std::to_string(3.2 + 0.1 * i) + " key Backspace\n";
  keys += "4 text Bell \n5 key F9\n5.5 text ghbdtn\n6.5 key Enter\n7 key Esc\n7.5 key Enter\n";
  const e2e::ChildRun result = run(keys);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  const std::string file = pattern(1);
  ASSERT_EQ(file.size(), 37164u);
  const std::string expected = std::string("Bell ") + "\xAF\xE0\xA8\xA2\xA5\xE2";
  EXPECT_EQ(file.substr(37112, 32), expected + std::string(32 - expected.size(), '\0'));
  EXPECT_EQ(static_cast<uint8_t>(file[37163]), expected.size());
}

TEST_F(ManagerRun, ErasingWithYesDeletesThePattern) {
  placePattern(1, "Door bell");
  placePattern(2, "Kettle");
  // Left to ERASE of the first row; Enter asks, y answers.
  const e2e::ChildRun result = run("2 key Left\n2.3 key Enter\n2.8 key y\n3.5 key Esc\n4 key Enter\n");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(pattern(1), "");
  EXPECT_EQ(pattern(2).size(), 37164u);
}

TEST_F(ManagerRun, PlayingAtTwoSecondsSendsThePatternsFirst12288SamplesOut) {
  // Record pattern 1, then L (3.0 -> 2.0 s), Right twice back to PLAY, Enter plays it.
  const e2e::ChildRun result =
      run("2 key Left\n2.3 key Left\n2.6 key Enter\n7 key L\n7.3 key Right\n7.6 key Right\n8 key Enter\n"
          "12 key Esc\n12.5 key Enter\n",
          {"--audio-out=file:" + scratch.file("out.wav").string()});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  const std::string file = pattern(1);
  ASSERT_EQ(file.size(), 37164u);
  const platform::DecodedSound out = platform::decodeSoundFile(scratch.file("out.wav").string());
  ASSERT_TRUE(out.ok) << out.error;
  // While the pattern plays the live input is switched off the output, so its samples stand there alone.
  const std::vector<int16_t>& played = out.samples;
  const int16_t first = sampleOf(file, 0);
  size_t at = static_cast<size_t>(8 * sampleRate);
  while (at < played.size() && !(played[at] == first && played[at + 1] == sampleOf(file, 1))) ++at;
  ASSERT_LT(at + 12288, played.size()) << "the pattern was not played";
  for (int i = 0; i < 12288; ++i) ASSERT_EQ(played[at + static_cast<size_t>(i)], sampleOf(file, i)) << "sample " << i;
  EXPECT_NE(played[at + 12288], sampleOf(file, 12288)) << "2.0 s are played, no more";
  EXPECT_LT(static_cast<double>(at) / sampleRate, 8.3);
}

TEST_F(ManagerRun, ScreenshotOfTheManagerShowsItsGrid) {
  placePattern(1, "Door bell");
  const e2e::ChildRun result = run("2.5 key F6\n3 key Esc\n3.5 key Enter\n");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  const Screenshot shot = readScreenshot(scratch.read("orvanne.bmp"));
  ASSERT_TRUE(shot.ok);
  EXPECT_TRUE(textCellsIn(shot, 0, 23, "*** ORVANNE ***", 9));
  EXPECT_TRUE(textCellsIn(shot, 4, 72, " EXIT ", 7));
  EXPECT_TRUE(textCellsIn(shot, 13, 72, "S", 14));
  EXPECT_TRUE(textCellsIn(shot, 13, 73, "OURCE", 7));
  EXPECT_TRUE(textCellsIn(shot, 15, 72, "LineIn", 15));
  EXPECT_TRUE(textCellsIn(shot, 16, 72, "  CD  ", 7));
  EXPECT_TRUE(textCellsIn(shot, 25, 63, "22", 15));
  EXPECT_TRUE(textCellsIn(shot, 29, 2, "RECORD", 7));
  EXPECT_TRUE(textCellsIn(shot, 29, 20, "COMPARE", 15));
  EXPECT_TRUE(textCellsIn(shot, 31, 28, "Door bell", 15));
  EXPECT_TRUE(textCellsIn(shot, 32, 28, "Pattern-002", 7));
  EXPECT_TRUE(textCellsIn(shot, 31, 22, "Yes", 15));
  EXPECT_TRUE(textCellsIn(shot, 44, 36, "  1", 15));
  EXPECT_TRUE(textCellsIn(shot, 45, 50, "Screenshot is SAVING..", 15));
  // The trace area: the grid's dotted lines, the numbered input drawn over it in light green and light cyan.
  EXPECT_EQ(shot.at(12, 18), 9);
  EXPECT_EQ(shot.at(13, 18), 0);
  EXPECT_EQ(shot.at(480, 275), 9);
  EXPECT_EQ(shot.at(481, 18), 9);
  int tracePoints = 0;
  for (int x = 13; x <= 480; ++x) {
    for (int y = 19; y <= 274; ++y) tracePoints += shot.at(x, y) == 10 || shot.at(x, y) == 11;
  }
  EXPECT_EQ(tracePoints, 468) << "one point in each column";
  for (int x = 489; x < 640; ++x) EXPECT_EQ(shot.at(x, 100), 0) << "nothing right of the trace at y 100";
}

TEST_F(ManagerRun, PerformanceScreenShotAndHelpCloseOnAnyKey) {
  // p opens the performance test; F6 saves it and keeps it open; Esc closes it. F1 and Enter open the help,
  // F6 closes it without a screenshot.
  const e2e::ChildRun result = run("2 key p\n3 key F6\n4 key Esc\n5 key F1\n5.5 key Enter\n6 key F6\n"
                                   "7 key Esc\n7.5 key Enter\n");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.out.find(userExitMessage), std::string::npos) << result.out;
  const Screenshot shot = readScreenshot(scratch.read("orvanne.bmp"));
  ASSERT_TRUE(shot.ok);
  EXPECT_TRUE(textCellsIn(shot, 2, 34, "PERFORMANCE", 15));
  EXPECT_TRUE(textCellsIn(shot, 3, 47, "3.0", 15));
  EXPECT_TRUE(textCellsIn(shot, 6, 60, "   This    ", 15));
  EXPECT_TRUE(textCellsIn(shot, 9, 15, "One pattern ", 7));
  // With MMX every row of This Computer has its figure and "%" in white.
  EXPECT_TRUE(textCellsIn(shot, 9, 67, "%", 15));
  EXPECT_TRUE(textCellsIn(shot, 31, 67, "%", 15));
  EXPECT_TRUE(textCellsIn(shot, 47, 30, "Screenshot is SAVING..", 15));
  EXPECT_TRUE(textCellsIn(shot, 47, 76, "F6", 14));
}

TEST_F(ManagerRun, CloseRequestInTheQuestionAndInTheEditorIsAUserExit) {
  placePattern(1, "Door bell");
  for (const std::string& keys :
       {std::string("2 key Left\n2.3 key Enter\n3 quit\n"), std::string("2 key Right\n2.3 key Right\n2.6 key Enter\n3 quit\n"),
        std::string("2 key p\n3 quit\n")}) {
    const e2e::ChildRun result = run(keys);
    EXPECT_EQ(result.exitStatus, 0) << keys << result.err;
    EXPECT_NE(result.out.find(userExitMessage), std::string::npos) << keys << result.out;
    EXPECT_EQ(pattern(1).substr(37112, 9), "Door bell") << keys;
  }
}

}  // namespace
