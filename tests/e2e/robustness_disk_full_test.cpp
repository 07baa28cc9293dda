// Whole runs of the program binary on a disk that fills up (--disk-quota) during each kind of write it makes:
// the log's Start, Coincidence and Finish entries (the Finish written on Esc, by the Auto-Exit and on the
// close request), a check file, a recording, a remark and the screenshots. Each ends through the file error
// exit with its message and return code 0, and what the disk held before is still there: the earlier log
// table byte for byte, the pattern files and an earlier check file unchanged, the file being written kept as
// far as it got, but a pattern's new recording, which goes with the old recording left whole. Headless on the
// virtual clock, so the quota falls at a known byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/support/program_files.hpp"
#include "e2e/support/program_run.hpp"
#include "e2e/support/run_child.hpp"
#include "platform/dos/dos_files.hpp"
#include "platform/host/sound_file.hpp"
#include "storage/wav_layout.hpp"

namespace {

using e2e::noise;
using e2e::patternFile;

constexpr uint32_t rate = 6144;
constexpr const char* fileError = "*** File I/O Error - Disk full or Write-Protected ! ***";
constexpr const char* userExit = "Exit by User with ERRORLEVEL=0";

// The log's entries, in bytes: the Start entry's head, source and tail, then a row per compared pattern; a
// Coincidence row; a Finish row with the bottom border.
constexpr uint64_t startEntry(uint64_t patterns) { return 313 + 7 + 78 + 99 * patterns; }
constexpr uint64_t coincidenceRow = 14 + 7 + 22 + 32 + 24;
constexpr uint64_t screenshotLength = 153718;

// A pattern file as the record action leaves it: the sound, a creation stamp and the remark.
// The table an earlier run left, without its Finish entry (that run ended on a file error), in CP866.
const std::string earlierLog = std::string("\r\n\r\n\xDA\xC4\xC4\xC4 an earlier run \xB3   Start   \xB3LineIn\xB3") +
                               " 9:59:58\xB3" + "20 Nov 2001\xB3";

class DiskFull : public ::testing::Test {
 public:
  void SetUp() override {
    doorBell = noise(1, 3.0);
    scratch.write("patterns/patt001.wav", patternFile(doorBell, "Door bell", " 9:00  20 Nov 2001"));
    scratch.write("patterns/patt002.wav", patternFile(noise(2, 3.0), "Kettle", " 9:00  20 Nov 2001"));
    scratch.write("listing.lst", earlierLog);
    scratch.write("checks/check001/11200959.wav", patternFile(noise(3, 3.0), "", " 9:00  20 Nov 2001"));
    // The door bell rings from 6 s to 9 s of the input; the other patterns' sounds never occur.
    std::vector<int16_t> input = noise(10, 6.0);
    input.insert(input.end(), doorBell.begin(), doorBell.end());
    const std::vector<int16_t> after = noise(11, 20.0);
    input.insert(input.end(), after.begin(), after.end());
    const std::string error = platform::writeSoundFile(inputs.file("line.wav").string(),
                                                       platform::SoundFileType::wavPcm16, rate, 1, input);
    ASSERT_EQ(error, "");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch.path())) {
      if (entry.is_regular_file()) before[entry.path()] = scratch.read(entry.path().string());
    }
  }

  e2e::ChildRun run(uint64_t quota, std::vector<std::string> arguments, const std::string& keys) {
    std::vector<std::string> all = {"--line-in=file:" + inputs.file("line.wav").string(),
                                    "--disk-quota=" + std::to_string(quota),
                                    "--keys=" + inputs.write("keys.txt", keys).string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return e2e::runProgram(scratch.path(), "2001-11-20T10:12:13", all);
  }

  std::string log() const { return scratch.read("listing.lst"); }
  // What this run appended to the log.
  std::string appended() const { return log().substr(std::min(log().size(), earlierLog.size())); }

  // Every file that was there before the run holds its bytes still, except the ones the run was meant to write.
  void expectUnchangedBut(const std::vector<std::string>& written) const {
    for (const auto& [path, bytes] : before) {
      const std::string name = std::filesystem::relative(path, scratch.path()).string();
      if (std::find(written.begin(), written.end(), name) != written.end()) continue;
      EXPECT_TRUE(std::filesystem::exists(path)) << name;
      EXPECT_EQ(scratch.read(path.string()), bytes) << name << " changed";
    }
    EXPECT_EQ(log().substr(0, earlierLog.size()), earlierLog) << "the earlier table";
  }

  std::vector<int16_t> doorBell;
  std::map<std::filesystem::path, std::string> before;
  e2e::ScratchDirectory scratch{"orvanne-disk-full"};
  e2e::ScratchDirectory inputs{"orvanne-disk-full-inputs"};
};

// A file size limit (ulimit -f: 20 blocks of 512 bytes) is a disk that fills up: the manager's screenshot of
// 153718 bytes stops at the limit and the run ends through the file error exit, not killed by SIGXFSZ.
TEST_F(DiskFull, AFileSizeLimitEndsThroughTheFileErrorExitToo) {
  e2e::ChildOptions options;
  options.arguments = {"-c", "ulimit -f 20 && exec \"$@\"", "sh", ORVANNE_BINARY, "--headless", "--clock=virtual",
                       "--keys=" + inputs.write("keys.txt", "1 key a\n2 key F6\n").string()};
  options.workingDirectory = scratch.path();
  const e2e::ChildRun result = e2e::runChild("/bin/sh", options);
  ASSERT_TRUE(result.started) << result.err;
  EXPECT_FALSE(result.signal.has_value()) << "ended by signal " << result.signal.value_or(0);
  EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
  EXPECT_NE(result.out.find(fileError), std::string::npos) << result.out;
  EXPECT_EQ(std::filesystem::file_size(scratch.file("orvanne.bmp")), 20u * 512u);
  expectUnchangedBut({});
}

// The log's bytes from a place on, as far as they go.
std::string from(const std::string& text, uint64_t at) { return at < text.size() ? text.substr(at) : std::string(); }

struct FullCase {
  const char* name;
  // The bytes that may be written before the disk is full.
  uint64_t quota;
  std::vector<std::string> arguments;
  std::string keys;
  // What the run leaves, beyond the message, the return code and the files that were there before.
  std::function<void(const DiskFull&)> verify;
  std::vector<std::string> written{"listing.lst"};
};

void PrintTo(const FullCase& c, std::ostream* os) { *os << c.name; }

class DiskFullDuring : public DiskFull, public ::testing::WithParamInterface<FullCase> {};

TEST_P(DiskFullDuring, EndsThroughTheFileErrorExitAndKeepsWhatWasWritten) {
  const FullCase& c = GetParam();
  const e2e::ChildRun result = run(c.quota, c.arguments, c.keys);
  EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
  EXPECT_NE(result.out.find(fileError), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Press any key"), std::string::npos);
  EXPECT_EQ(result.out.find(userExit), std::string::npos);
  EXPECT_EQ(result.out.find("Auto-Exit"), std::string::npos);
  // The end-of-run report stands after every ending of a comparison that ran (its Start entry is in the log
  // whole), and only then; on the virtual clock no block is ever lost.
  const bool compared = appended().size() >= startEntry(2);
  EXPECT_EQ(result.err.find("comparison blocks lost (overwritten before the loop took them): 0\n") != std::string::npos,
            compared)
      << result.err;
  EXPECT_EQ(result.err.find("comparison blocks") != std::string::npos, compared) << result.err;
  expectUnchangedBut(c.written);
  c.verify(*this);
}

// The comparison starts at once with patterns 1 and 2; the door bell's coincidence comes at about 9 s. The
// close request at 20 s ends the file error's wait for a key (and, where no write fails, the run).
const std::string comparing = "";
const std::vector<std::string> compare = {"/i", "--max-run=20"};

// A recording that did not fit: the two patterns that were there, nothing else, and the log untouched.
void recordingLeftNothingBehind(const DiskFull& run) {
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(run.scratch.file("patterns")),
                          std::filesystem::directory_iterator()),
            2);
  EXPECT_EQ(run.log(), earlierLog);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DiskFullDuring,
    ::testing::Values(
        FullCase{"theStartEntry", 100, compare, comparing,
                 [](const DiskFull& run) {
                   EXPECT_EQ(run.appended().size(), 100u);
                   EXPECT_EQ(run.appended().substr(0, 5), "\r\n\r\n\xDA");
                   EXPECT_TRUE(std::filesystem::is_directory(run.scratch.file("checks/check002")))
                       << "the check directories come before the log entry";
                 }},
        FullCase{"aCoincidenceRow", startEntry(2) + 50, compare, comparing,
                 [](const DiskFull& run) {
                   const std::string added = run.appended();
                   ASSERT_EQ(added.size(), startEntry(2) + 50);
                   EXPECT_EQ(added.find("Finish"), std::string::npos);
                   // The whole Start entry with both patterns' rows, then the row as far as it got.
                   EXPECT_NE(added.find("Door bell"), std::string::npos);
                   EXPECT_NE(added.find("Kettle"), std::string::npos);
                   EXPECT_EQ(from(added, startEntry(2)).substr(0, 14), "\r\n\xB3" "Coincidence");
                 }},
        FullCase{"aCheckFile", startEntry(2) + 20000, {"/i", "/c", "--max-run=20"}, comparing,
                 [](const DiskFull& run) {
                   EXPECT_EQ(run.appended().size(), startEntry(2)) << "the row comes after its check file";
                   const std::filesystem::path check = run.scratch.file("checks/check001/11201012.wav");
                   ASSERT_TRUE(std::filesystem::exists(check));
                   EXPECT_EQ(std::filesystem::file_size(check), 20000u);
                 },
                 {"listing.lst", "checks/check001/11201012.wav"}},
        FullCase{"theFinishRowOnEsc", startEntry(2) + coincidenceRow + 30, compare, "12 key Esc\n",
                 [](const DiskFull& run) {
                   const std::string added = run.appended();
                   ASSERT_EQ(added.size(), startEntry(2) + coincidenceRow + 30);
                   EXPECT_NE(from(added, startEntry(2)).find("Door bell"), std::string::npos);
                   EXPECT_EQ(from(added, startEntry(2) + coincidenceRow).substr(0, 14), "\r\n\xB3   Finish  ");
                 }},
        // The Auto-Exit's Finish fails like any log write: the file error exit, and 0 instead of the number.
        FullCase{"theAutoExitsFinishRow", startEntry(2) + coincidenceRow + 30, {"/i", "/a", "--max-run=20"},
                 comparing,
                 [](const DiskFull& run) {
                   EXPECT_EQ(run.appended().size(), startEntry(2) + coincidenceRow + 30);
                 }},
        FullCase{"theFinishRowOnTheCloseRequest", startEntry(2) + coincidenceRow + 30, compare, comparing,
                 [](const DiskFull& run) {
                   EXPECT_EQ(run.appended().size(), startEntry(2) + coincidenceRow + 30);
                 }},
        FullCase{"theScreenshotInComparison", startEntry(2) + 1000, compare, "4 key F6\n",
                 [](const DiskFull& run) {
                   EXPECT_EQ(run.appended().size(), startEntry(2)) << "no Finish entry after a file error";
                   EXPECT_EQ(std::filesystem::file_size(run.scratch.file("orvanne.bmp")), 1000u);
                 }},
        // The manager: the prompt ended by the key at 1 s; the cursor starts on PLAY of the first row.
        // A new recording that does not fit leaves no cut file behind (the catalogue would only refuse it).
        FullCase{"aRecording", 20000, {"--max-run=20"},
                 "1 key a\n2 key Down\n2.3 key Down\n2.6 key Left\n2.9 key Left\n3.2 key Enter\n",
                 recordingLeftNothingBehind},
        // RECORD on the first row, "Yes" to REPLACE: the door bell's file stays whole (the files that were
        // there are checked for every case), and nothing else is left in the directory.
        FullCase{"aPatternRecordedAgain", 20000, {"--max-run=20"},
                 "1 key a\n2 key Left\n2.3 key Left\n2.6 key Enter\n3 key y\n",
                 recordingLeftNothingBehind},
        // PLAY, COMPARE, REMARK of the first row; "x" added to the remark, Enter saves it in place. Ten of the
        // remark area's 52 bytes go out: the file is as it was but for the "x"; its length byte is the old one.
        FullCase{"aRemark", 10, {"--max-run=20"},
                 "1 key a\n2 key Right\n2.3 key Right\n2.6 key Enter\n3 text x\n4 key Enter\n",
                 [](const DiskFull& run) {
                   std::string expected = run.before.at(run.scratch.file("patterns/patt001.wav"));
                   expected[storage::remarkAreaOffset + 9] = 'x';
                   EXPECT_EQ(run.scratch.read("patterns/patt001.wav"), expected);
                 },
                 {"patterns/patt001.wav"}},
        FullCase{"theManagersScreenshot", screenshotLength - 1, {"--max-run=20"}, "1 key a\n2 key F6\n",
                 [](const DiskFull& run) {
                   EXPECT_EQ(std::filesystem::file_size(run.scratch.file("orvanne.bmp")), screenshotLength - 1);
                 }},
        FullCase{"thePerformanceScreensScreenshot", 0, {"--max-run=20"}, "1 key a\n2 key p\n3 key F6\n",
                 [](const DiskFull& run) {
                   EXPECT_EQ(std::filesystem::file_size(run.scratch.file("orvanne.bmp")), 0u);
                 }}),
    [](const ::testing::TestParamInfo<FullCase>& info) { return std::string(info.param.name); });

// The log at the end of what DOS's 32-bit file pointer reaches (a sparse file, nothing near 4 GiB is stored):
// the Start entry does not fit, so the run ends through the file error exit as on a full disk, and the
// earlier table at the log's start is not overwritten by a pointer that wrapped round.
TEST_F(DiskFull, ALogThatDosCanHoldNoMoreOfEndsThroughTheFileErrorExitWithNothingOverwritten) {
  const std::filesystem::path log = scratch.file("listing.lst");
  std::filesystem::resize_file(log, platform::DosFiles::largestFile - 100);
  const e2e::ChildRun result = run(uint64_t{1} << 40, compare, comparing);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.out.find(fileError), std::string::npos) << result.out;
  EXPECT_EQ(std::filesystem::file_size(log), platform::DosFiles::largestFile);
  std::ifstream in(log, std::ios::binary);
  std::string head(earlierLog.size() + 16, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  EXPECT_EQ(head, earlierLog + std::string(16, '\0'));
}

// The same runs with room enough: the quota itself changes nothing, so each failure above is the disk's.
TEST_F(DiskFull, WithRoomEnoughTheSameRunsEndAsTheUserAsks) {
  const e2e::ChildRun compared = run(startEntry(2) + coincidenceRow + 198 + 37164, {"/i", "/c", "--max-run=20"}, "");
  EXPECT_EQ(compared.exitStatus, 0) << compared.err;
  EXPECT_NE(compared.out.find(userExit), std::string::npos) << compared.out;
  const std::string added = appended();
  EXPECT_EQ(added.size(), startEntry(2) + coincidenceRow + 198);
  EXPECT_NE(added.find("\\check001\\11201012.wav"), std::string::npos);
  EXPECT_EQ(std::filesystem::file_size(scratch.file("checks/check001/11201012.wav")), storage::wavFileLength);
  expectUnchangedBut({"listing.lst"});

  const e2e::ChildRun recorded =
      run(storage::wavFileLength, {"--max-run=20"},
          "1 key a\n2 key Down\n2.3 key Down\n2.6 key Left\n2.9 key Left\n3.2 key Enter\n");
  EXPECT_EQ(recorded.exitStatus, 0) << recorded.err;
  EXPECT_NE(recorded.out.find(userExit), std::string::npos) << recorded.out;
  EXPECT_EQ(std::filesystem::file_size(scratch.file("patterns/patt003.wav")), storage::wavFileLength);
}

}  // namespace
