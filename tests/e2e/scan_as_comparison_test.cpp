// orvanne-scan --as-comparison against a real comparison run of the program binary over the same file: the
// same coincidence rows, second for second, and check files with the same samples; while the scanner's own
// grid and start states, even on the input cut to the program's first sample, give other rows in the first
// seconds.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "e2e/support/log_rows.hpp"
#include "e2e/support/program_files.hpp"
#include "e2e/support/program_run.hpp"
#include "platform/host/sound_file.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// "orvanne: NAME: VALUE" on standard error.
uint64_t reported(const std::string& err, const std::string& name) {
  const std::string head = "orvanne: " + name + ": ";
  const std::size_t at = err.find(head);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no \"" << name << "\" in " << err;
    return 0;
  }
  return std::stoull(err.substr(at + head.size()));
}

// The seconds (00..59) of the scanner's rows before `limit`, from --format=csv.
std::vector<std::string> scannedSeconds(const std::string& csv, double shift, double limit) {
  std::vector<std::string> seconds;
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);  // the head
  while (std::getline(lines, line)) {
    const std::size_t first = line.find(',');
    const double time = std::stod(line.substr(first + 1)) + shift;
    if (time >= limit) continue;
    const int whole = static_cast<int>(time);
    seconds.push_back(std::string(whole < 10 ? "0" : "") + std::to_string(whole));
  }
  return seconds;
}

// The seconds of the log's Coincidence rows.
std::vector<std::string> loggedSeconds(const std::string& log) {
  std::vector<std::string> seconds;
  for (const LogRow& row : logRows(log)) {
    if (row.action == "Coincidence") seconds.push_back(row.time.substr(6, 2));
  }
  return seconds;
}

class ScanAsComparison : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pattern is a noise burst; the recording begins with its second half (so the first blocks compare
    // it with the history's pseudo-random words), then a quiet room, then the whole burst, then silence.
    const std::vector<int16_t> burst = noise(3, 3.0);
    fs::create_directories(scratch.path() / "patterns");
    std::ofstream(scratch.path() / "patterns" / "patt001.wav", std::ios::binary) << patternFile(burst, "Bell");
    std::vector<int16_t> scene(burst.begin() + 9216, burst.end());
    for (const int16_t s : noise(5, 4.0)) scene.push_back(static_cast<int16_t>(s / 40));
    scene.insert(scene.end(), burst.begin(), burst.end());
    scene.resize(scene.size() + 3 * sampleRate, 0);
    ASSERT_EQ(platform::writeSoundFile((scratch.path() / "scene.wav").string(), platform::SoundFileType::wavPcm16,
                                       sampleRate, 1, scene),
              "");
  }

  ChildRun scan(const std::vector<std::string>& arguments) {
    ChildOptions options;
    options.arguments = arguments;
    options.workingDirectory = scratch.path();
    ChildRun run = runChild(ORVANNE_SCAN_PROGRAM, options);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    return run;
  }

  ScratchDirectory scratch;
};

TEST_F(ScanAsComparison, GivesTheRowsAndCheckFilesOfAComparisonRun) {
  constexpr double maxRun = 11.0;  // the scene lasts 11.5 s; the rows in its last silence are left out
  for (const int threshold : {1, 2, 29}) {
    SCOPED_TRACE(threshold);
    fs::remove_all(scratch.path() / "checks");
    fs::remove(scratch.path() / "listing.lst");
    const ChildRun run = runProgram(scratch.path(), "2026-01-01T10:00:00",
                                    {"--max-run=11", "--line-in=file:scene.wav", "/i", "/p1", "/c",
                                     "/t" + std::to_string(threshold)});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const uint64_t first = reported(run.err, "first comparison block began at input sample");
    // Start-up's three retrace waits and its port accesses: about 51 ms of machine time.
    EXPECT_GE(first, 300u);
    EXPECT_LE(first, 330u);
    const std::vector<std::string> logged = loggedSeconds(readFile(scratch.path() / "listing.lst"));
    ASSERT_FALSE(logged.empty());

    const std::string t = "--threshold=" + std::to_string(threshold);
    const ChildRun same = scan({"--only=1", t, "--format=csv", "--check-files=scan-checks",
                                "--as-comparison=" + std::to_string(first), "scene.wav"});
    EXPECT_EQ(scannedSeconds(same.out, 0, maxRun), logged) << same.out;

    // The last coincidence of the minute left the program's one check file of that minute: the same samples.
    std::string lastName;
    for (const auto& entry : fs::directory_iterator(scratch.path() / "scan-checks" / "check001")) {
      lastName = std::max(lastName, entry.path().filename().string());
    }
    const std::string programCheck = readFile(scratch.path() / "checks" / "check001" / "01011000.wav");
    const std::string scanCheck = readFile(scratch.path() / "scan-checks" / "check001" / lastName);
    ASSERT_EQ(programCheck.size(), 37164u);
    ASSERT_EQ(scanCheck.size(), 37164u);
    if (threshold == 29) {
      EXPECT_EQ(programCheck.substr(44, 36864), scanCheck.substr(44, 36864)) << lastName;
    }
    fs::remove_all(scratch.path() / "scan-checks");

    if (threshold == 2) {
      // The scanner's own start, on the recording cut to where the program began: other rows.
      std::vector<int16_t> cut = platform::decodeSoundFile((scratch.path() / "scene.wav").string()).samples;
      cut.erase(cut.begin(), cut.begin() + static_cast<std::ptrdiff_t>(first));
      ASSERT_EQ(platform::writeSoundFile((scratch.path() / "cut.wav").string(), platform::SoundFileType::wavPcm16,
                                         sampleRate, 1, cut),
                "");
      const ChildRun own = scan({"--only=1", t, "--format=csv", "cut.wav"});
      const double shift = static_cast<double>(first) / sampleRate;
      EXPECT_NE(scannedSeconds(own.out, shift, maxRun), logged) << own.out;
    }
  }
}

}  // namespace
}  // namespace e2e
