// The transforms' plans: measured once and kept in the wisdom file under the user's cache directory, read
// back on later runs, estimated where the file cannot be kept, and the figures the same whichever plan ran.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scan/conditioned_input.hpp"
#include "scan/fft_figures.hpp"
#include "scan/fft_plans.hpp"
#include "scan_fixtures.hpp"

namespace scan {
namespace {

using testing::noise;

// The smallest transform of the shortest length: quick to measure.
constexpr uint32_t transformSize = 16384;
constexpr uint16_t durationBlocks = 48;

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ~ScopedVariable() { set(old_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  void set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};

class FftWisdom : public ::testing::Test {
 protected:
  FftWisdom() : cache("XDG_CACHE_HOME", scratch.path().string()) {
    // Each test starts from a planner that knows nothing (the tests make their plans on one thread at a time).
    fftw_forget_wisdom();
    const auto samples = noise(300 * 256, 5, 9000);
    input = conditionInput(samples);
    masks.resize(3);
    for (std::size_t p = 0; p < masks.size(); ++p) {
      const auto words = noise(matching::historyWords, static_cast<uint32_t>(60 + p), 32767);
      for (std::size_t w = 0; w < matching::historyWords; ++w) masks[p][w] = static_cast<uint16_t>(words[w]);
    }
    for (const auto& mask : masks) maskPointers.push_back(&mask);
  }

  struct Outcome {
    FftPlanOrigin origin;
    std::vector<uint32_t> figures;  // sum, minimum and maximum of every block and pattern
  };
  Outcome correlate() const {
    const FftCorrelatorHandle correlator = makeFftCorrelator(maskPointers, durationBlocks, transformSize);
    const FftWorkspaceHandle workspace = makeFftWorkspace(*correlator);
    std::vector<matching::MatchChannel> channels(input.blocks * masks.size());
    const uint32_t segment = fftSegmentBlocks(*correlator);
    for (uint32_t first = 0; first < input.blocks; first += segment) {
      const uint32_t count = std::min(segment, input.blocks - first);
      fftFigures(*correlator, *workspace, input, first, count, 0, static_cast<uint16_t>(masks.size()),
                 std::span(channels).subspan(first * masks.size(), count * masks.size()));
    }
    Outcome outcome{fftPlanOrigin(*correlator), {}};
    for (const auto& c : channels) {
      outcome.figures.insert(outcome.figures.end(), {c.sumOfCounts, c.minCount, c.maxCount});
    }
    return outcome;
  }

  std::filesystem::path wisdomFile() const { return scratch.path() / "orvanne" / "fftw-wisdom"; }

  testing::ScratchDirectory scratch;
  ScopedVariable cache;
  ConditionedInput input;
  std::vector<matching::PatternMask> masks;
  std::vector<const matching::PatternMask*> maskPointers;
};

TEST_F(FftWisdom, PlansAreMeasuredOnceKeptAndReadBackGivingTheEstimatedPlansFigures) {
  const Outcome first = correlate();
  EXPECT_EQ(first.origin, FftPlanOrigin::measured);
  ASSERT_TRUE(std::filesystem::exists(wisdomFile()));
  EXPECT_GT(std::filesystem::file_size(wisdomFile()), 0u);
  // Written under a temporary name and renamed: nothing else is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(wisdomFile().parent_path()),
                          std::filesystem::directory_iterator()),
            1);

  fftw_forget_wisdom();  // as a new process
  const Outcome again = correlate();
  EXPECT_EQ(again.origin, FftPlanOrigin::wisdom);
  EXPECT_EQ(again.figures, first.figures);

  // A cache that cannot hold the file (a plain file where its directory would be): estimated plans, the same
  // figures.
  std::ofstream(scratch.path() / "plain") << "x";
  fftw_forget_wisdom();
  const ScopedVariable unusable("XDG_CACHE_HOME", (scratch.path() / "plain").string());
  const Outcome estimated = correlate();
  EXPECT_EQ(estimated.origin, FftPlanOrigin::estimated);
  EXPECT_EQ(estimated.figures, first.figures);
}

TEST_F(FftWisdom, ADamagedFileIsMeasuredAnewAndReplaced) {
  std::filesystem::create_directories(wisdomFile().parent_path());
  std::ofstream(wisdomFile()) << "(fftw-3.3.10 fftw_wisdom\n  (fftw_rdft_nop_register 0 #x1040 garbage";
  EXPECT_EQ(correlate().origin, FftPlanOrigin::measured);
  fftw_forget_wisdom();
  EXPECT_EQ(correlate().origin, FftPlanOrigin::wisdom);
}

TEST_F(FftWisdom, ThreadsPlanningAtOnceMeasureOnceAndAgree) {
  std::vector<Outcome> outcomes(4);
  {
    std::vector<std::jthread> threads;
    for (Outcome& outcome : outcomes) threads.emplace_back([this, &outcome] { outcome = correlate(); });
  }
  int measured = 0;
  for (const Outcome& outcome : outcomes) {
    measured += outcome.origin == FftPlanOrigin::measured ? 1 : 0;
    EXPECT_NE(outcome.origin, FftPlanOrigin::estimated);
    EXPECT_EQ(outcome.figures, outcomes[0].figures);
  }
  EXPECT_EQ(measured, 1);
}

// Processes that find no wisdom measure at the same time and each replace the file whole: what stands at the
// end is one complete file that a later run reads.
TEST_F(FftWisdom, ProcessesPlanningAtOnceLeaveAWholeFile) {
  std::ofstream(scratch.path() / "plain") << "x";
  const Outcome expected = [this] {
    const ScopedVariable nowhere("XDG_CACHE_HOME", (scratch.path() / "plain").string());
    return correlate();
  }();
  fftw_forget_wisdom();
  std::vector<pid_t> children;
  for (int c = 0; c < 3; ++c) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const Outcome outcome = correlate();
      ::_exit(outcome.origin == FftPlanOrigin::measured && outcome.figures == expected.figures ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(wisdomFile().parent_path()),
                          std::filesystem::directory_iterator()),
            1);
  const Outcome later = correlate();
  EXPECT_EQ(later.origin, FftPlanOrigin::wisdom);
  EXPECT_EQ(later.figures, expected.figures);
}

TEST(FftWisdomPath, FollowsTheCacheDirectoryRules) {
  struct Case {
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::optional<std::string> path;
  };
  const std::vector<Case> cases{
      {"/var/cache/me", "/home/me", "/var/cache/me/orvanne/fftw-wisdom"},
      {std::nullopt, "/home/me", "/home/me/.cache/orvanne/fftw-wisdom"},
      {"", "/home/me", "/home/me/.cache/orvanne/fftw-wisdom"},
      {"relative/cache", "/home/me", "/home/me/.cache/orvanne/fftw-wisdom"},  // not valid: ignored
      {std::nullopt, std::nullopt, std::nullopt},
      {std::nullopt, "", std::nullopt},
  };
  for (const Case& c : cases) {
    const ScopedVariable xdg("XDG_CACHE_HOME", c.xdg);
    const ScopedVariable home("HOME", c.home);
    const std::optional<std::filesystem::path> path = fftWisdomPath();
    EXPECT_EQ(path ? std::optional<std::string>(path->string()) : std::nullopt, c.path)
        << c.xdg.value_or("(unset)") << " " << c.home.value_or("(unset)");
  }
}

}  // namespace
}  // namespace scan
