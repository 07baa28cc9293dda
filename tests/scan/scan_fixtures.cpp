/*
 * Gives the scan tests their surroundings: a directory per test, noise samples, pattern and sound
 * files on disk, and runs of the real program with its output captured. Samples built by
 * noiseBurst and inputWithBursts are written below a ScratchDirectory, which then serves
 * runScanProgram as working directory. The tests of a process share one cache setting,
 * XDG_CACHE_HOME.
 */
#include "scan_fixtures.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/dos/dos_files.hpp"
#include "platform/host/sound_file.hpp"
#include "storage/clock_stamps.hpp"
#include "storage/file_names.hpp"
#include "storage/wav_files.hpp"

namespace scan::testing {

namespace fs = std::filesystem;

namespace {

// CTest names the tests' own cache directory. Run by hand, the program would keep the transforms' wisdom in
// the user's home: a cache of the run's own stands in, removed at the end.
class CacheOutsideTheHome final : public ::testing::Environment {
 public:
  // An inherited variable wins, and own_ then stays empty, which tells TearDown that there is
  // nothing to remove. Programs started by runScanProgram inherit the value set here.
  void SetUp() override {
    if (std::getenv("XDG_CACHE_HOME") != nullptr) return;
    own_ = fs::temp_directory_path() / ("orvanne-scan-test-cache-" + std::to_string(::getpid()));
    fs::create_directories(own_);
    ::setenv("XDG_CACHE_HOME", own_.c_str(), 1);
  }
  void TearDown() override {
    if (own_.empty()) return;
    std::error_code ignored;
    fs::remove_all(own_, ignored);
  }

 private:
  fs::path own_;
};

// Registered during static initialisation, before the tests run; GoogleTest owns the object and
// deletes it.
[[maybe_unused]] ::testing::Environment* const cacheOutsideTheHome =
    ::testing::AddGlobalTestEnvironment(new CacheOutsideTheHome);

}  // namespace

// Must be constructed while a test is running, as current_test_info is null otherwise. The process
// id and test name keep parallel runs apart; a slash in the name would split the path.
ScratchDirectory::ScratchDirectory() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  path_ = fs::temp_directory_path() / ("orvanne-scan-test-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(path_);
  fs::create_directories(path_);
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

PatternSamples noiseBurst(uint32_t seed) {
  const Samples samples = noise(matching::patternSamples, seed, 6000);
  PatternSamples burst{};
  std::copy(samples.begin(), samples.end(), burst.begin());
  return burst;
}

// The burst's last sample lands on sample 128 of the block. With 18432 pattern samples, block 75
// gives 19200 + 129 - 18432 = 897, and 897 + 18431 = 19328 = 75 * 256 + 128. The block must be at
// least 72, or the unsigned subtraction wraps.
std::size_t burstStartForBlock(uint32_t block) {
  return static_cast<std::size_t>(block) * 256 + 128 + 1 - matching::patternSamples;
}

// Bursts replace the background instead of adding to it, and a later one overwrites an earlier one
// where they overlap. Each must end within blocks * 256 samples.
Samples inputWithBursts(uint32_t blocks, uint32_t backgroundSeed,
                        const std::vector<std::pair<const PatternSamples*, std::size_t>>& bursts) {
  Samples samples = noise(static_cast<std::size_t>(blocks) * 256, backgroundSeed, 5000);
  for (const auto& [burst, start] : bursts) {
    std::copy(burst->begin(), burst->end(), samples.begin() + static_cast<std::ptrdiff_t>(start));
  }
  return samples;
}

// The remark may be at most remarkCapacity bytes. A longer creation text is cut to the stamp's
// size, and a shorter one keeps the blank stamp's tail.
void writePatternFile(const fs::path& root, uint8_t number, const PatternSamples& samples,
                      const std::string& remarkCp866, const std::string& created) {
  fs::create_directories(root / "patterns");
  platform::DosFiles dos(root);
  std::vector<uint8_t> buffer(storage::patternBufferBytes, 0);
  storage::encodeSamples(samples, std::span<uint8_t>(buffer).subspan(storage::patternFirstSample * 2));
  std::array<uint8_t, storage::remarkCapacity> remark{};
  std::copy(remarkCp866.begin(), remarkCp866.end(), remark.begin());
  std::array<uint8_t, storage::creationStampSize> stamp = storage::blankCreationStamp;
  std::copy_n(created.begin(), std::min(created.size(), stamp.size()), stamp.begin());
  const bool written = storage::writePatternFile(
      dos, storage::patternFilePath(number), storage::ConstPatternBufferBytes(buffer.data(), buffer.size()),
      stamp, static_cast<uint8_t>(remarkCp866.size()), remark);
  ASSERT_TRUE(written);
}

void writeInput(const std::string& path, const Samples& samples) {
  ASSERT_EQ(platform::writeSoundFile(path, platform::SoundFileType::wavPcm16, 6144, 1, samples), "");
}

namespace {

std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

ProgramRun runScanProgram(const std::vector<std::string>& arguments, const fs::path& workingDirectory,
                          const std::string& standardOutput, const fs::path& input) {
  const fs::path outPath = standardOutput.empty() ? workingDirectory / ".scan-stdout" : fs::path(standardOutput);
  const fs::path errPath = workingDirectory / ".scan-stderr";
  std::vector<std::string> argv{ORVANNE_SCAN_PROGRAM};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);

  ProgramRun run;
  const pid_t child = ::fork();
  if (child == 0) {
    // Opened before chdir, so relative output paths start from the test's own directory, while a
    // relative input starts from workingDirectory.
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || ::chdir(workingDirectory.c_str()) != 0) ::_exit(127);
    if (!input.empty()) {
      const int in = ::open(input.c_str(), O_RDONLY);
      if (in < 0) ::_exit(127);
      ::dup2(in, 0);
    }
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // An end by signal gives -1; 127 can mean that the child failed to open its files or start the
  // program.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = readWhole(errPath);
  if (standardOutput.empty()) {
    run.out = readWhole(outPath);
    fs::remove(outPath);
  }
  fs::remove(errPath);
  return run;
}

// Empty lines are kept, but a final newline adds no empty entry.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

}  // namespace scan::testing
