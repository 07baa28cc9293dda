// Whole runs of the program binary through start-up and its endings: the usage text, a missing card, the
// spoken prompt and what ends it, the ordered patterns with and without MMX, comparison straight from
// start-up, the close request, and the file error exit from every place that writes a file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "e2e/support/program_run.hpp"
#include "e2e/support/run_child.hpp"
#include "platform/host/sound_file.hpp"
#include "storage/wav_layout.hpp"

namespace {

constexpr const char* fileError = "*** File I/O Error - Disk full or Write-Protected ! ***";
constexpr const char* userExit = "Exit by User with ERRORLEVEL=0";

// 3.0 s of a tone that rises on half of its samples: a pattern the preparation accepts.
std::vector<int16_t> toneSamples(std::size_t count, double hertz) {
  std::vector<int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    samples[i] = static_cast<int16_t>(std::lround(9000.0 * std::sin(2.0 * M_PI * hertz * static_cast<double>(i) / 6144.0)));
  }
  return samples;
}

// The end-of-run figures on standard error, which only a run that compared states.
bool statesComparisonFigures(const std::string& err) {
  return err.find("orvanne: comparison blocks conditioned: ") != std::string::npos &&
         err.find("orvanne: comparison blocks lost (overwritten before the loop took them): ") != std::string::npos &&
         err.find("orvanne: capture samples lost: ") != std::string::npos;
}

bool statesAnyComparisonFigure(const std::string& err) {
  return err.find("comparison blocks") != std::string::npos || err.find("capture samples lost") != std::string::npos;
}

class ProgramRun : public ::testing::Test {
 public:
  // A pattern file as a recording leaves it, with the tone and a remark.
  void writePattern(unsigned number, const std::string& remark) {
    std::vector<uint8_t> bytes;
    const auto header = storage::encodeWavHeader(storage::WavHeader{});
    bytes.insert(bytes.end(), header.begin(), header.end());
    std::vector<uint8_t> data(storage::wavDataSize);
    storage::encodeSamples(toneSamples(storage::wavSampleCount, 440.0), data);
    bytes.insert(bytes.end(), data.begin(), data.end());
    std::array<uint8_t, storage::creationStampLength> stamp{};
    stamp.fill(' ');
    std::array<uint8_t, storage::remarkCapacity> text{};
    std::copy(remark.begin(), remark.end(), text.begin());
    const auto info = storage::encodeInfoChunk(
        storage::buildPatternInfoChunk(stamp, static_cast<uint8_t>(remark.size()), text));
    bytes.insert(bytes.end(), info.begin(), info.end());
    char name[32];
    std::snprintf(name, sizeof name, "patterns/patt%03u.wav", number);
    scratch.write(name, std::string(bytes.begin(), bytes.end()));
  }

  e2e::ChildRun run(std::vector<std::string> arguments, const std::string& keys = "") {
    if (!keys.empty()) arguments.insert(arguments.begin(), "--keys=" + inputs.write("keys.txt", keys).string());
    return e2e::runProgram(scratch.path(), "2002-03-14T09:26:53", arguments);
  }

  // The log's bytes, CP866: only its ASCII parts are looked at.
  std::string log() const { return scratch.read("listing.lst"); }

  // The samples of the WAV file the card's output went to (16-bit mono after its 44-byte header).
  std::vector<int16_t> playedSamples(const std::string& name) const {
    const platform::DecodedSound sound = platform::decodeSoundFile(scratch.file(name).string());
    EXPECT_TRUE(sound.ok) << sound.error;
    return sound.samples;
  }

  static bool hasSoundBetween(const std::vector<int16_t>& samples, double from, double to) {
    const auto first = static_cast<std::size_t>(from * 6144);
    const auto last = std::min(samples.size(), static_cast<std::size_t>(to * 6144));
    for (std::size_t i = first; i < last; ++i) {
      if (samples[i] > 2000 || samples[i] < -2000) return true;
    }
    return false;
  }

  static void makeReadOnly(const std::filesystem::path& path) {
    std::filesystem::permissions(path, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                           std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
  }

  // Ten seconds of the patterns' tone as a sound file for an input.
  std::string writeToneFile() {
    const std::string path = inputs.file("tone.wav").string();
    const std::vector<int16_t> samples = toneSamples(10 * 6144, 440.0);
    const std::string failed = platform::writeSoundFile(path, platform::SoundFileType::wavPcm16, 6144, 1, samples);
    EXPECT_EQ(failed, "");
    return path;
  }

  // The run's current directory, and a place for the key script and sound files outside it.
  e2e::ScratchDirectory scratch{"orvanne-control"};
  e2e::ScratchDirectory inputs{"orvanne-inputs"};
};

TEST_F(ProgramRun, BadCommandLineShowsTheUsageTextAndReturnsZero) {
  const e2e::ChildRun result = run({"/x"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(result.out.find("Orvanne  v6.1"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Valid command line options are:"), std::string::npos);
  EXPECT_NE(result.out.find("/p1,2,.(first 12 existings patterns are ordered)"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(scratch.file("patterns")));
  EXPECT_FALSE(statesAnyComparisonFigure(result.err)) << result.err;
}

TEST_F(ProgramRun, MissingCardEndsAfterTheReportWithZero) {
  const e2e::ChildRun result = run({"--card=none"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(result.out.find("MMX support = "), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("*** Failed to reset DSP: Sound Blaster 16 not detected !"), std::string::npos);
  EXPECT_FALSE(statesAnyComparisonFigure(result.err)) << result.err;
}

TEST_F(ProgramRun, WithoutPatternsThePromptPlaysAndTheManagerOpens) {
  // The prompt starts after 2 s; the key at 5 s ends it; Esc and Enter on the manager end the run.
  const e2e::ChildRun result =
      run({"--audio-out=file:out.wav"}, "5 key a\n7 key F6\n8 key Esc\n9 key Enter\n");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.out.find(userExit), std::string::npos) << result.out;
  EXPECT_TRUE(std::filesystem::is_directory(scratch.file("patterns")));
  // The manager's screenshot: the file is written, header and 640x480 at four bits.
  EXPECT_EQ(std::filesystem::file_size(scratch.file("orvanne.bmp")), 118u + 640u * 480u / 2u);
  const std::vector<int16_t> played = playedSamples("out.wav");
  EXPECT_FALSE(hasSoundBetween(played, 0.0, 1.9));
  EXPECT_TRUE(hasSoundBetween(played, 2.0, 5.0));
  EXPECT_FALSE(hasSoundBetween(played, 5.1, 8.0));
  EXPECT_FALSE(statesAnyComparisonFigure(result.err)) << "no comparison ran: " << result.err;
}

TEST_F(ProgramRun, AKeyInTheFirstTwoSecondsMeansNoPromptIsHeard) {
  const e2e::ChildRun result = run({"--audio-out=file:out.wav"}, "1 key a\n3 key Esc\n4 key Enter\n");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_FALSE(hasSoundBetween(playedSamples("out.wav"), 0.0, 4.0));
}

TEST_F(ProgramRun, MissingOrderedPatternShowsTwoMessagesAndEndsAfterAKey) {
  writePattern(1, "One");
  const e2e::ChildRun result = run({"/p7"}, "2 key a\n");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.out.find("The ordered Patterns file(s) do not exist."), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Check /pX,X,. option in command string."), std::string::npos);
}

struct OrderCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> compared;  // the remarks under the Start row, in channel order
  std::vector<std::string> notCompared;
};

class OrderedComparison : public ProgramRun, public ::testing::WithParamInterface<OrderCase> {};

// Comparison straight from start-up: the log's Start row lists the compared patterns; the close request
// (--max-run) writes the Finish row and ends the run as a user exit.
TEST_P(OrderedComparison, ComparesTheMarkedPatternsUntilTheCloseRequest) {
  const OrderCase& c = GetParam();
  writePattern(1, "Pattern one");
  writePattern(2, "Pattern two");
  writePattern(3, "Pattern three");
  writePattern(9, "Pattern nine");
  std::vector<std::string> arguments = c.arguments;
  arguments.push_back("--max-run=4");
  const e2e::ChildRun result = run(arguments);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.out.find(userExit), std::string::npos) << result.out;
  const std::string listing = log();
  const std::size_t start = listing.find("Start");
  const std::size_t finish = listing.find("Finish");
  ASSERT_NE(start, std::string::npos) << listing;
  ASSERT_NE(finish, std::string::npos) << listing;
  std::size_t at = start;
  for (const std::string& remark : c.compared) {
    const std::size_t found = listing.find(remark + " ", at);
    EXPECT_LT(found, finish) << remark;
    at = found;
  }
  for (const std::string& remark : c.notCompared) EXPECT_EQ(listing.find(remark + " "), std::string::npos) << remark;
  EXPECT_TRUE(statesComparisonFigures(result.err)) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrderedComparison,
    ::testing::Values(OrderCase{"firstExistingWithMmx", {"/i"},
                                {"Pattern one", "Pattern two", "Pattern three", "Pattern nine"}, {}},
                      OrderCase{"orderedWithMmx", {"/i", "/p9,3"}, {"Pattern three", "Pattern nine"},
                                {"Pattern one", "Pattern two"}},
                      OrderCase{"orderedWithoutMmx", {"--mmx=off", "/i", "/p9,3"}, {"Pattern nine"},
                                {"Pattern one", "Pattern two", "Pattern three"}},
                      OrderCase{"lowestWithoutMmx", {"--mmx=off", "/i"}, {"Pattern one"},
                                {"Pattern two", "Pattern three", "Pattern nine"}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST_F(ProgramRun, CloseRequestDuringThePromptIsAUserExit) {
  const e2e::ChildRun result = run({"--max-run=3"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.out.find(userExit), std::string::npos) << result.out;
}

// Every place that writes a file, made to fail: the message, a key, return code 0, what was written kept.
struct FileFailureCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string keys;
  // Prepares the directory: patterns, read-only places.
  std::function<void(ProgramRun&)> prepare;
  // Looks at what the run left: the failure came where it should, and what was written stays.
  std::function<void(ProgramRun&)> verify;
};

class FileFailure : public ProgramRun, public ::testing::WithParamInterface<FileFailureCase> {};

TEST_P(FileFailure, EndsThroughTheFileErrorExitWithZero) {
  const FileFailureCase& c = GetParam();
  c.prepare(*this);
  std::vector<std::string> arguments = c.arguments;
  for (std::string& argument : arguments) {
    if (argument == "--line-in=tone") argument = "--line-in=file:" + writeToneFile() + ",loop";
  }
  const e2e::ChildRun result = run(arguments, c.keys);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.out.find(fileError), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Press any key"), std::string::npos);
  EXPECT_EQ(result.out.find(userExit), std::string::npos);
  c.verify(*this);
}

// The manager opens at about 1 s (the key ends the prompt); its cursor starts on PLAY of the first row. In
// comparison mode "x" means nothing, so the keys wait for the file error's message.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileFailure,
    ::testing::Values(
        FileFailureCase{"screenshotReadOnlyDirectory", {}, "1 key a\n3 key F6\n5 key a\n",
                        [](ProgramRun& run) { ProgramRun::makeReadOnly(run.scratch.path()); },
                        [](ProgramRun& run) { EXPECT_FALSE(std::filesystem::exists(run.scratch.file("orvanne.bmp"))); }},
        FileFailureCase{"screenshotDiskFull", {"--disk-quota=1000"}, "1 key a\n3 key F6\n5 key a\n",
                        [](ProgramRun&) {},
                        [](ProgramRun& run) { EXPECT_EQ(std::filesystem::file_size(run.scratch.file("orvanne.bmp")), 1000u); }},
        FileFailureCase{"recordingIntoReadOnlyPatterns", {}, "1 key a\n3 key Left\n3.5 key Left\n4 key Enter\n12 key a\n",
                        [](ProgramRun& run) {
                          std::filesystem::create_directory(run.scratch.file("patterns"));
                          ProgramRun::makeReadOnly(run.scratch.file("patterns"));
                        },
                        [](ProgramRun& run) { EXPECT_TRUE(std::filesystem::is_empty(run.scratch.file("patterns"))); }},
        FileFailureCase{"remarkIntoReadOnlyFile", {},
                        "1 key a\n3 key Right\n3.5 key Right\n4 key Enter\n5 text x\n6 key Enter\n8 key a\n",
                        [](ProgramRun& run) {
                          run.writePattern(1, "One");
                          ProgramRun::makeReadOnly(run.scratch.file("patterns/patt001.wav"));
                        },
                        [](ProgramRun& run) {
                          const std::string file = run.scratch.read("patterns/patt001.wav");
                          EXPECT_EQ(file.substr(storage::remarkAreaOffset, 4), std::string("One\0", 4));
                        }},
        FileFailureCase{"logRowIntoReadOnlyLog", {"/i"}, "4 key x\n",
                        [](ProgramRun& run) {
                          run.writePattern(1, "One");
                          run.scratch.write("listing.lst", "");
                          ProgramRun::makeReadOnly(run.scratch.file("listing.lst"));
                        },
                        [](ProgramRun& run) { EXPECT_EQ(run.log(), ""); }},
        FileFailureCase{"checkFileIntoReadOnlyDirectory", {"/i", "/c", "/t20", "--line-in=tone", "--max-run=60"},
                        "10 key x\n20 key x\n30 key x\n40 key x\n",
                        [](ProgramRun& run) {
                          run.writePattern(1, "One");
                          std::filesystem::create_directories(run.scratch.file("checks/check001"));
                          ProgramRun::makeReadOnly(run.scratch.file("checks/check001"));
                        },
                        [](ProgramRun& run) {
                          // The check file comes before the Coincidence row; the Start row stays, no Finish.
                          const std::string listing = run.log();
                          EXPECT_NE(listing.find("Start"), std::string::npos);
                          EXPECT_EQ(listing.find("Coincidence"), std::string::npos);
                          EXPECT_EQ(listing.find("Finish"), std::string::npos);
                          EXPECT_TRUE(std::filesystem::is_empty(run.scratch.file("checks/check001")));
                        }}),
    [](const ::testing::TestParamInfo<FileFailureCase>& info) { return std::string(info.param.name); });

}  // namespace
