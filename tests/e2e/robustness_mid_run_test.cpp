// Whole runs of the program binary whose files change under it while it runs: the log made read-only or
// deleted between the Start row and a coincidence, the pattern directory made read-only after start-up read
// it, a pattern file cut after start-up, the input's sound file deleted; and an input that ends, or loops,
// under a long comparison. Each gives the program's ending or message, and what was written before stays as
// it was (the earlier log bytes, the pattern files, a check file written before the failing row).
//
// Files change at a moment the test sees (the Start row on disk) or after start-up has read the catalogue, so
// these runs use the real clock, with margins of a second or more around every change; the input that ends
// runs on the virtual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/support/program_files.hpp"
#include "e2e/support/run_child.hpp"
#include "platform/host/sound_file.hpp"
#include "storage/wav_layout.hpp"

namespace {

using e2e::noise;
using e2e::patternFile;

constexpr uint32_t rate = 6144;
constexpr const char* fileError = "*** File I/O Error - Disk full or Write-Protected ! ***";
constexpr const char* userExit = "Exit by User with ERRORLEVEL=0";
constexpr uint64_t startEntryOfTwo = 313 + 7 + 78 + 99 * 2;

// The Action cells of the log's rows after the head, in order.
std::vector<std::string> actions(const std::string& log) {
  std::vector<std::string> found;
  for (size_t at = log.find("\r\n\xB3"); at != std::string::npos; at = log.find("\r\n\xB3", at + 3)) {
    std::string cell = log.substr(at + 3, 11);
    cell.erase(cell.find_last_not_of(' ') + 1);
    cell.erase(0, cell.find_first_not_of(' '));
    if (!cell.empty() && cell != "Action") found.push_back(cell);
  }
  return found;
}

// The Time cells of the log's Coincidence rows.
std::vector<std::string> coincidenceTimes(const std::string& log) {
  std::vector<std::string> times;
  const std::string start = "\r\n\xB3" "Coincidence";
  for (size_t at = log.find(start); at != std::string::npos; at = log.find(start, at + 1)) {
    times.push_back(log.substr(at + start.size() + 8, 8));
  }
  return times;
}

const std::string earlierLog = "\r\n\r\nan earlier run's table\r\n";

class FilesChange : public ::testing::Test {
 public:
  void SetUp() override {
    doorBell = noise(1, 3.0);
    scratch.write("patterns/patt001.wav", patternFile(doorBell, "Door bell"));
    scratch.write("patterns/patt002.wav", patternFile(noise(2, 3.0), "Kettle"));
    scratch.write("listing.lst", earlierLog);
    pattern1 = scratch.read("patterns/patt001.wav");
    pattern2 = scratch.read("patterns/patt002.wav");
    // Other sound for 1.5 s, the door bell until 4.5 s, then other sound again: 5 s in all. A coincidence's
    // second is then never near a change of the clock's second.
    std::vector<int16_t> input = noise(10, 1.5);
    input.insert(input.end(), doorBell.begin(), doorBell.end());
    const std::vector<int16_t> after = noise(11, 0.5);
    input.insert(input.end(), after.begin(), after.end());
    ASSERT_EQ(platform::writeSoundFile(inputs.file("line.wav").string(), platform::SoundFileType::wavPcm16, rate, 1,
                                       input),
              "");
  }

  // A run on the real clock; `change` runs once, on a thread of its own, as soon as `ready` says so.
  e2e::ChildRun run(std::vector<std::string> arguments, const std::string& keys, std::function<bool()> ready,
                    std::function<void()> change) {
    e2e::ChildOptions options;
    options.arguments = {"--headless", "--clock=real", "--line-in=file:" + inputs.file("line.wav").string(),
                         "--cd=silence", "--mic=silence", "--audio-out=none",
                         "--keys=" + inputs.write("keys.txt", keys).string()};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.workingDirectory = scratch.path();
    options.timeout = std::chrono::milliseconds(30000);
    std::atomic<bool> done{false};
    std::thread changer([&] {
      while (!done.load() && !ready()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (!done.load()) {
        change();
        changed = true;
      }
    });
    e2e::ChildRun result = e2e::runChild(ORVANNE_BINARY, options);
    done = true;
    changer.join();
    EXPECT_TRUE(result.started) << result.err;
    EXPECT_FALSE(result.timedOut) << result.out << result.err;
    EXPECT_TRUE(changed) << "the change was never made";
    return result;
  }

  std::string log() const { return scratch.read("listing.lst"); }
  bool startRowWritten() const {
    std::error_code ignored;
    return std::filesystem::file_size(scratch.file("listing.lst"), ignored) == earlierLog.size() + startEntryOfTwo;
  }
  // True once `seconds` have passed since the first call (start-up has read the catalogue well before).
  std::function<bool()> after(double seconds) {
    const auto at = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    return [at] { return std::chrono::steady_clock::now() >= at; };
  }
  void makeReadOnly(const std::string& name) const {
    std::filesystem::permissions(scratch.file(name),
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
  }

  std::vector<int16_t> doorBell;
  std::string pattern1, pattern2;
  bool changed = false;
  e2e::ScratchDirectory scratch{"orvanne-mid-run"};
  e2e::ScratchDirectory inputs{"orvanne-mid-run-inputs"};
};

// The comparison from start-up with patterns 1 and 2: the Start row at once, the door bell's coincidence at
// about 4.5 s. The close request at 6 s ends the file error's wait for a key.
const std::vector<std::string> comparing = {"/i", "--max-run=6"};

TEST_F(FilesChange, TheLogMadeReadOnlyAfterTheStartRowEndsAtTheCoincidenceAndKeepsItsBytes) {
  const e2e::ChildRun result = run(comparing, "", [this] { return startRowWritten(); },
                                   [this] { makeReadOnly("listing.lst"); });
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.out.find(fileError), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find(userExit), std::string::npos);
  const std::string listing = log();
  EXPECT_EQ(listing.size(), earlierLog.size() + startEntryOfTwo);
  EXPECT_EQ(listing.substr(0, earlierLog.size()), earlierLog);
  EXPECT_EQ(actions(listing), (std::vector<std::string>{"Start"}));
  EXPECT_EQ(scratch.read("patterns/patt001.wav"), pattern1);
}

TEST_F(FilesChange, TheLogDeletedAfterTheStartRowIsNotMadeAgainAndTheCheckFileBeforeItStaysWhole) {
  const e2e::ChildRun result = run({"/i", "/c", "--max-run=6"}, "", [this] { return startRowWritten(); },
                                   [this] { std::filesystem::remove(scratch.file("listing.lst")); });
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.out.find(fileError), std::string::npos) << result.out;
  EXPECT_FALSE(std::filesystem::exists(scratch.file("listing.lst"))) << "only the Start entry creates the log";
  // The check file comes before its row: it is there, whole.
  size_t checkFiles = 0;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.file("checks/check001"))) {
    EXPECT_EQ(entry.file_size(), storage::wavFileLength) << entry.path();
    ++checkFiles;
  }
  EXPECT_EQ(checkFiles, 1u);
}

TEST_F(FilesChange, TheInputsSoundFileDeletedWhileComparingChangesNothing) {
  const e2e::ChildRun result = run(comparing, "", [this] { return startRowWritten(); },
                                   [this] { std::filesystem::remove(inputs.file("line.wav")); });
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.out.find(userExit), std::string::npos) << result.out;
  EXPECT_EQ(actions(log()), (std::vector<std::string>{"Start", "Coincidence", "Finish"})) << log();
}

// The manager: the key at 0.5 s ends the prompt; the cursor starts on PLAY of the first row.
TEST_F(FilesChange, ThePatternDirectoryMadeReadOnlyAfterStartUpStopsAnEraseAndTheFileStays) {
  // Left to ERASE of pattern 1, Enter asks, y answers.
  const e2e::ChildRun result = run({"--max-run=4"}, "0.5 key a\n2 key Left\n2.3 key Enter\n2.6 key y\n", after(1.2),
                                   [this] { makeReadOnly("patterns"); });
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.out.find(fileError), std::string::npos) << result.out;
  EXPECT_EQ(scratch.read("patterns/patt001.wav"), pattern1);
  EXPECT_EQ(scratch.read("patterns/patt002.wav"), pattern2);
}

TEST_F(FilesChange, ThePatternDirectoryMadeReadOnlyAfterStartUpStopsARecordingAndNothingIsAdded) {
  // Down twice and Left twice: RECORD of the empty slot 3, which records at once for 3 s and then writes.
  const e2e::ChildRun result =
      run({"--max-run=6.5"}, "0.5 key a\n1.5 key Down\n1.7 key Down\n1.9 key Left\n2.1 key Left\n2.3 key Enter\n",
          after(1.2), [this] { makeReadOnly("patterns"); });
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.out.find(fileError), std::string::npos) << result.out;
  EXPECT_FALSE(std::filesystem::exists(scratch.file("patterns/patt003.wav")));
  EXPECT_EQ(scratch.read("patterns/patt001.wav"), pattern1);
  EXPECT_EQ(scratch.read("patterns/patt002.wav"), pattern2);
}

// A pattern cut after the catalogue saw it whole: its sound is no longer on disk, so the comparison does not
// start with it (the buffer would still hold pattern 1's sound, compared and logged as pattern 2's).
TEST_F(FilesChange, APatternFileCutAfterStartUpEndsTheStartOfComparisonWithTheFileError) {
  // Right and Up: the COMPARE header; Enter starts the comparison with the two marked patterns.
  const e2e::ChildRun result = run({"--max-run=4"}, "0.5 key a\n2 key Right\n2.3 key Up\n2.6 key Enter\n", after(1.2),
                                   [this] { std::filesystem::resize_file(scratch.file("patterns/patt002.wav"), 20000); });
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.out.find(fileError), std::string::npos) << result.out;
  EXPECT_EQ(log(), earlierLog) << "no Start entry";
  EXPECT_EQ(scratch.read("patterns/patt001.wav"), pattern1);
}

// An input that ends, and one that loops, on the virtual clock: the comparison takes every block, finds the
// sound each time it occurs and nowhere else, and logs each coincidence at the clock's time.
class InputEnds : public FilesChange {
 public:
  e2e::ChildRun run(const std::string& lineIn, double seconds) {
    e2e::ChildOptions options;
    options.arguments = {"--headless", "--clock=virtual", "--start-time=2001-11-20T10:12:13",
                         "--line-in=file:" + inputs.file("line.wav").string() + lineIn,
                         "--max-run=" + std::to_string(seconds), "/i"};
    options.workingDirectory = scratch.path();
    e2e::ChildRun result = e2e::runChild(ORVANNE_BINARY, options);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.out.find(userExit), std::string::npos) << result.out;
    return result;
  }
  static uint64_t reported(const std::string& err, const std::string& name) {
    const size_t at = err.find("orvanne: " + name + ": ");
    return at == std::string::npos ? UINT64_MAX : std::stoull(err.substr(at + name.size() + 11));
  }
  static void expectEveryBlockTaken(const e2e::ChildRun& result, double seconds) {
    const uint64_t blocks = reported(result.err, "comparison blocks conditioned");
    // The capture starts after the three performance measurements, well within the first second.
    EXPECT_LE(blocks, static_cast<uint64_t>(24 * seconds)) << result.err;
    EXPECT_GE(blocks, static_cast<uint64_t>(24 * (seconds - 1))) << result.err;
    EXPECT_EQ(reported(result.err, "comparison blocks lost (overwritten before the loop took them)"), 0u);
    EXPECT_EQ(reported(result.err, "capture samples lost"), 0u);
  }
};

TEST_F(InputEnds, AfterItsEndTheComparisonGoesOnInSilenceWithoutACoincidence) {
  const e2e::ChildRun result = run("", 60);
  expectEveryBlockTaken(result, 60);
  const std::string listing = log();
  EXPECT_EQ(actions(listing), (std::vector<std::string>{"Start", "Coincidence", "Finish"})) << listing;
  EXPECT_EQ(coincidenceTimes(listing), (std::vector<std::string>{"10:12:17"}));
  EXPECT_NE(listing.find("\xB3   Finish  \xB3      \xB3" "10:13:13\xB3"), std::string::npos) << listing;
}

TEST_F(InputEnds, LoopedItIsFoundEachTimeAtTheClocksTime) {
  // The input lasts 5 s: the door bell ends at 4.5 s, 9.5 s, 14.5 s, ...
  const e2e::ChildRun result = run(",loop", 60);
  expectEveryBlockTaken(result, 60);
  std::vector<std::string> expected;
  for (int k = 0; k < 12; ++k) {
    char time[16];
    std::snprintf(time, sizeof time, "10:12:%02d", 17 + 5 * k);
    if (17 + 5 * k >= 60) std::snprintf(time, sizeof time, "10:13:%02d", 17 + 5 * k - 60);
    expected.push_back(time);
  }
  EXPECT_EQ(coincidenceTimes(log()), expected) << log();
}

}  // namespace
