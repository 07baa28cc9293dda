// Whole runs of the program binary in comparison mode, headless on the virtual clock: patterns recorded
// through the record action from a sound file, then found in a later input where their sound occurs and
// nowhere else; the Auto-Exit's return code and messages, the log's rows with the virtual clock's times,
// the check file with the sound itself; silence; a refused pattern.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/support/log_rows.hpp"
#include "e2e/support/program_files.hpp"
#include "e2e/support/program_run.hpp"
#include "e2e/support/run_child.hpp"
#include "matching/sound_steps.hpp"
#include "platform/host/sound_file.hpp"
#include "storage/wav_layout.hpp"

namespace {

using e2e::noise;

constexpr uint32_t rate = 6144;
constexpr size_t patternLength = 18432;

// Noise that is the same for the same seed.
std::vector<int16_t> joined(std::initializer_list<std::vector<int16_t>> parts) {
  std::vector<int16_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// hh:mm:ss of the clock started at 10:12:13, `seconds` of machine time later.
std::string clockAt(double seconds) {
  const int total = 10 * 3600 + 12 * 60 + 13 + static_cast<int>(seconds);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", total / 3600, total / 60 % 60, total % 60);
  return text;
}

using e2e::LogRow;
using e2e::logRows;

class ComparisonRun : public ::testing::Test {
 public:
  std::string writeSound(const std::string& name, const std::vector<int16_t>& samples) {
    const std::string path = inputs.file(name).string();
    EXPECT_EQ(platform::writeSoundFile(path, platform::SoundFileType::wavPcm16, rate, 1, samples), "");
    return path;
  }

  e2e::ChildRun run(std::vector<std::string> arguments, const std::string& keys = "") {
    if (!keys.empty()) arguments.insert(arguments.begin(), "--keys=" + inputs.write("keys.txt", keys).string());
    return e2e::runProgram(scratch.path(), "2001-11-20T10:12:13", arguments, std::chrono::milliseconds(120000));
  }

  // Records patterns through the manager: the prompt ended by a key, the cursor moved from the PLAY cell of
  // the first row to its RECORD cell and Enter pressed, then one row down for each further recording. Each
  // recording takes its 3.0 s from the input as it stands then.
  void recordPatterns(const std::vector<int16_t>& input, const std::vector<double>& recordAt, double quitAt) {
    std::string keys = "1.0 key Enter\n2.6 key Left\n2.8 key Left\n";
    for (size_t i = 0; i < recordAt.size(); ++i) {
      if (i > 0) keys += std::to_string(recordAt[i] - 0.5) + " key Down\n";
      keys += std::to_string(recordAt[i]) + " key Enter\n";
    }
    keys += std::to_string(quitAt) + " quit\n";
    const e2e::ChildRun result = run({"--line-in=file:" + writeSound("record.wav", input)}, keys);
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
  }

  std::vector<int16_t> samplesOf(const std::filesystem::path& file) const {
    const std::string bytes = scratch.read(file.string());
    EXPECT_EQ(bytes.size(), storage::wavFileLength) << file;
    std::vector<int16_t> samples(patternLength);
    if (bytes.size() != storage::wavFileLength) return samples;
    storage::decodeSamples(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()) + 44,
                                                    storage::wavDataSize),
                           samples);
    return samples;
  }

  // Where the recorded pattern's samples begin in the input it was recorded from.
  static size_t offsetIn(const std::vector<int16_t>& input, const std::vector<int16_t>& pattern) {
    for (size_t k = 0; k + patternLength <= input.size(); ++k) {
      if (std::equal(pattern.begin(), pattern.end(), input.begin() + static_cast<std::ptrdiff_t>(k))) return k;
    }
    ADD_FAILURE() << "the recording is not a part of its input";
    return 0;
  }

  e2e::ScratchDirectory scratch{"orvanne-comparison"};
  e2e::ScratchDirectory inputs{"orvanne-comparison-inputs"};
};

// The time of the coincidence: the block that holds the sound's last sample arrives within one block period
// of it; the clock read then may show the second after the one the sound ended in.
void expectTimeNear(const std::string& time, double soundEnd) {
  EXPECT_TRUE(time == clockAt(soundEnd) || time == clockAt(soundEnd + 1.0 / 24)) << time << " for " << soundEnd;
}

TEST_F(ComparisonRun, ARecordedPatternEndsTheRunWithItsNumberWhereItsSoundOccurs) {
  const std::vector<int16_t> doorBell = noise(1, 20.0);
  recordPatterns(doorBell, {3.0}, 10.0);
  const std::vector<int16_t> pattern = samplesOf("patterns/patt001.wav");
  const size_t recorded = offsetIn(doorBell, pattern);

  const e2e::ChildRun result =
      run({"--line-in=file:" + writeSound("compare.wav", joined({noise(7, 10.0), doorBell})), "/i", "/a", "/c"});
  EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
  EXPECT_NE(result.out.find("Coincidence with the Pattern-001"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(" Auto-Exit with ERRORLEVEL=001"), std::string::npos) << result.out;

  const double soundEnd = 10.0 + static_cast<double>(recorded + patternLength) / rate;
  const std::vector<LogRow> rows = logRows(scratch.read("listing.lst"));
  ASSERT_EQ(rows.size(), 4u) << scratch.read("listing.lst");
  EXPECT_EQ(rows[0].action, "Start");
  EXPECT_EQ(rows[0].time, "10:12:13");
  EXPECT_EQ(rows[1].remark, "Pattern-001");
  EXPECT_EQ(rows[2].action, "Coincidence");
  expectTimeNear(rows[2].time, soundEnd);
  EXPECT_EQ(rows[3].action, "Finish");
  EXPECT_EQ(rows[3].time, rows[2].time);

  // The check file named in the row holds the last 3.0 s before the coincidence: the sound itself, moved by
  // the few samples of the block that went on past its end, without the input's running mean (so the steps
  // from sample to sample are the sound's, except where the mean was renewed).
  ASSERT_EQ(rows[2].checkFile.substr(0, 10), "\\check001\\");
  const std::vector<int16_t> check = samplesOf("checks/check001/" + rows[2].checkFile.substr(10));
  const matching_test::StepAgreement best = matching_test::bestStepAgreement(check, pattern);
  EXPECT_GE(best.steps + 4, patternLength - 1 - best.offset);
}

TEST_F(ComparisonRun, TwoPatternsAreEachFoundWhereTheirSoundOccursAndNowhereElse) {
  const std::vector<int16_t> doorBell = noise(1, 8.0);
  const std::vector<int16_t> kettle = noise(2, 8.0);
  recordPatterns(joined({doorBell, kettle}), {3.0, 9.0}, 14.0);
  const size_t first = offsetIn(doorBell, samplesOf("patterns/patt001.wav"));
  const size_t second = offsetIn(kettle, samplesOf("patterns/patt002.wav")) ;

  const std::vector<int16_t> input = joined({noise(20, 6.0), doorBell, noise(21, 6.0), kettle, noise(22, 3.0)});
  const e2e::ChildRun result = run({"--line-in=file:" + writeSound("compare.wav", input), "--max-run=31", "/i"});
  EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;

  std::vector<LogRow> coincidences;
  const std::vector<LogRow> rows = logRows(scratch.read("listing.lst"));
  for (const LogRow& row : rows) {
    if (row.action == "Coincidence") coincidences.push_back(row);
  }
  ASSERT_EQ(coincidences.size(), 2u) << scratch.read("listing.lst");
  EXPECT_EQ(coincidences[0].remark, "Pattern-001");
  expectTimeNear(coincidences[0].time, 6.0 + static_cast<double>(first + patternLength) / rate);
  EXPECT_EQ(coincidences[0].checkFile, "Absent");
  EXPECT_EQ(coincidences[1].remark, "Pattern-002");
  expectTimeNear(coincidences[1].time, 20.0 + static_cast<double>(second + patternLength) / rate);
  // The close request of --max-run wrote the Finish row and ended as a user exit.
  EXPECT_EQ(rows.back().action, "Finish");
  EXPECT_EQ(rows.back().time, clockAt(31.0));
}

TEST_F(ComparisonRun, SilenceGivesNoCoincidence) {
  recordPatterns(noise(3, 10.0), {3.0}, 10.0);
  const e2e::ChildRun result = run({"--line-in=silence", "--max-run=8", "/i", "/a", "/c"});
  EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
  const std::vector<LogRow> rows = logRows(scratch.read("listing.lst"));
  ASSERT_EQ(rows.size(), 3u) << scratch.read("listing.lst");
  EXPECT_EQ(rows[0].action, "Start");
  EXPECT_EQ(rows[1].remark, "Pattern-001");
  EXPECT_EQ(rows[2].action, "Finish");
  EXPECT_TRUE(std::filesystem::is_empty(scratch.file("checks/check001")));
}

TEST_F(ComparisonRun, ARecordingOfSilenceIsRefusedAndTheManagerComesBack) {
  recordPatterns(std::vector<int16_t>(10 * rate, 0), {3.0}, 10.0);
  ASSERT_TRUE(std::filesystem::exists(scratch.file("patterns/patt001.wav")));
  // The refusal waits for a key; the manager then takes F6 and the close request.
  const e2e::ChildRun result = run({"--max-run=6", "/i"}, "2.0 key Space\n4.0 key F6\n");
  EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("Exit by User with ERRORLEVEL=0"), std::string::npos) << result.out;
  EXPECT_FALSE(std::filesystem::exists(scratch.file("listing.lst")));
  EXPECT_FALSE(std::filesystem::exists(scratch.file("checks")));
  // The picture of the manager: its title in light blue on the top text row.
  const std::string bmp = scratch.read("orvanne.bmp");
  ASSERT_EQ(bmp.size(), 153718u);
  int titlePixels = 0;
  for (int line = 0; line < 10; ++line) {
    const size_t row = 118 + static_cast<size_t>(479 - line) * 320;
    for (size_t i = 0; i < 320; ++i) {
      const auto pair = static_cast<uint8_t>(bmp[row + i]);
      titlePixels += (pair >> 4) == 9;
      titlePixels += (pair & 0x0F) == 9;
    }
  }
  EXPECT_GT(titlePixels, 100);
}

}  // namespace
