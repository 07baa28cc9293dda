// Every multi-channel kernel against the literal procedure, on random and extreme contents, for any number of
// channels and any length, over runs of blocks in which the length changes and stale records come back; and
// the check by which a kernel proves itself at first use.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "matching/correlation.hpp"
#include "matching/correlation_kernels.hpp"
#include "matching/kernel_check.hpp"

namespace matching {

// GoogleTest finds this by argument-dependent lookup on the enum, so it must stand in namespace
// matching itself; inside the unnamed namespace below it would not be found and failures would
// lose the kernel's name.
void PrintTo(CorrelationKernel kernel, std::ostream* os) { *os << correlationKernelName(kernel); }

namespace {

enum class Content { random, sparse, allOnes, alternating };

// One scenario: the seed and content fix every input word, and the state carries over from each
// block to the next. With lengths 72, 48, 60, 72, the 48-block step leaves records 48 to 71 as
// they were, and the longer steps after it must pick those stale records up again.
struct BlockRun {
  uint32_t seed;
  Content content;
  uint8_t channels;
  std::vector<uint16_t> lengths;  // durationBlocks of each block in turn
};

const std::vector<BlockRun>& runs() {
  // The channel counts include 0, 1 and the full 12, with several in between, and the lengths
  // include 0, 1 and values just under the usual ones (47, 71), so remainder handling is exercised
  // as well as full groups.
  static const std::vector<BlockRun> all = {
      {1, Content::random, 1, {72, 72}},
      {2, Content::random, 2, {48, 48, 72}},
      {3, Content::random, 3, {60}},
      {4, Content::random, 4, {72, 48, 60, 72}},
      {5, Content::random, 5, {1, 2, 3}},
      {6, Content::random, 7, {71, 47}},
      {7, Content::random, 8, {60, 72}},
      {8, Content::random, 11, {48}},
      {9, Content::random, 12, {72, 60, 48, 72}},
      {10, Content::random, 0, {72}},
      {11, Content::random, 12, {0, 72}},
      {12, Content::sparse, 12, {72, 72}},
      {13, Content::sparse, 6, {48, 60}},
      {14, Content::allOnes, 12, {72}},
      {15, Content::allOnes, 3, {48, 72}},
      {16, Content::alternating, 9, {60, 72}},
  };
  return all;
}

// Sparse words AND four draws, so a bit is set only if all four have it: 1/2 to the fourth power,
// or 1 in 16. The constant contents draw nothing from the generator.
uint16_t contentWord(Content content, std::mt19937& random) {
  switch (content) {
    case Content::random:
      return static_cast<uint16_t>(random());
    case Content::sparse:  // about one bit in 16
      return static_cast<uint16_t>(random() & random() & random() & random());
    case Content::allOnes:
      return 0xFFFF;
    case Content::alternating:
      return 0xAAAA;
  }
  return 0;
}

// History and then masks are drawn from one generator in a fixed order, so two calls for the same
// run give identical states. The reference and each kernel rely on this to start from the same
// point.
std::unique_ptr<CorrelationState> initialState(const BlockRun& run) {
  auto state = std::make_unique<CorrelationState>();
  buildPopcountTable(state->popcountTable);
  std::mt19937 random(run.seed);
  for (uint16_t& w : state->input.bitHistory) {
    w = contentWord(run.content, random);
  }
  for (PatternMask& mask : state->masks) {
    for (uint16_t& w : mask) {
      w = contentWord(run.content, random);
    }
  }
  return state;
}

BlockBits blockOf(const BlockRun& run, std::size_t block) {
  // Each block has its own generator, so its bits do not depend on what was drawn before: run seed
  // 4, block 2 uses 4002. Seeds of different runs stay apart while a run has fewer than 1000
  // blocks.
  std::mt19937 random(run.seed * 1000 + static_cast<uint32_t>(block));
  BlockBits bits;
  for (uint16_t& w : bits) {
    w = contentWord(run.content, random);
  }
  return bits;
}

// What the literal procedure leaves after each block of a run.
struct Outcome {
  MatchChannels channels;
  InputBits input;
};

// Indexed by run, then block. The static is filled on first use and shared by all kernel
// instances, so the literal procedure runs just once per block.
const std::vector<std::vector<Outcome>>& referenceOutcomes() {
  static const std::vector<std::vector<Outcome>> all = [] {
    std::vector<std::vector<Outcome>> outcomes;
    for (const BlockRun& run : runs()) {
      auto state = initialState(run);
      std::vector<Outcome> blocks;
      for (std::size_t b = 0; b < run.lengths.size(); ++b) {
        state->input.blockBits = blockOf(run, b);
        // The multi-channel path clears all twelve channels and fills the first n.
        for (MatchChannel& channel : state->channels) {
          channel = MatchChannel{};
        }
        correlateBlockLiteral(*state, run.channels, run.lengths[b]);
        blocks.push_back(Outcome{state->channels, state->input});
      }
      outcomes.push_back(std::move(blocks));
    }
    return outcomes;
  }();
  return all;
}

class Kernel : public testing::TestWithParam<CorrelationKernel> {
 protected:
  // Skipping in SetUp keeps the test body from running; otherwise an unavailable kernel would
  // return false and fail the assertions there.
  void SetUp() override {
    if (!correlationKernelAvailable(GetParam())) {
      GTEST_SKIP() << "this processor cannot run " << correlationKernelName(GetParam());
    }
  }
};

TEST_P(Kernel, EqualsTheLiteralProcedure) {
  const auto& reference = referenceOutcomes();
  for (std::size_t r = 0; r < runs().size(); ++r) {
    const BlockRun& run = runs()[r];
    auto state = initialState(run);
    for (std::size_t b = 0; b < run.lengths.size(); ++b) {
      // The channel count is a uint8_t, which a stream would print as a character, hence the int.
      SCOPED_TRACE(testing::Message() << "run " << r << " block " << b << " n " << int{run.channels} << " D "
                                      << run.lengths[b]);
      state->input.blockBits = blockOf(run, b);
      ASSERT_TRUE(correlateBlockMmxWith(GetParam(), *state, run.channels, run.lengths[b]));
      const Outcome& expected = reference[r][b];
      for (std::size_t k = 0; k < channelCount; ++k) {
        EXPECT_EQ(state->channels[k].sumOfCounts, expected.channels[k].sumOfCounts) << "channel " << k;
        EXPECT_EQ(state->channels[k].minCount, expected.channels[k].minCount) << "channel " << k;
        EXPECT_EQ(state->channels[k].maxCount, expected.channels[k].maxCount) << "channel " << k;
      }
      // Figures are compared with EXPECT so that every differing channel is reported, but a wrong
      // history would spoil all later blocks of the run, so here the test stops.
      ASSERT_EQ(state->input.bitHistory, expected.input.bitHistory);
      ASSERT_EQ(state->input.blockBits, expected.input.blockBits);
    }
  }
}

// With all bits set, each of the 256 steps counts 72 x 256 = 18432, so minimum and maximum
// coincide. The sum, 4718592, does not fit in 16 bits and shows up a total kept too narrow.
TEST_P(Kernel, FullStringsReachTheLargestCount) {
  auto state = std::make_unique<CorrelationState>();
  state->input.blockBits.fill(0xFFFF);
  state->input.bitHistory.fill(0xFFFF);
  for (PatternMask& mask : state->masks) {
    mask.fill(0xFFFF);
  }
  ASSERT_TRUE(correlateBlockMmxWith(GetParam(), *state, 12, 72));
  for (const MatchChannel& channel : state->channels) {
    EXPECT_EQ(channel.sumOfCounts, 256u * 18432u);
    EXPECT_EQ(channel.minCount, 18432);
    EXPECT_EQ(channel.maxCount, 18432);
  }
}

// GoogleTest accepts only letters, digits and underscores in these suffixes, and they must be
// unique, which binds what correlationKernelName may return.
INSTANTIATE_TEST_SUITE_P(AllKernels, Kernel, testing::ValuesIn(allCorrelationKernels),
                         [](const testing::TestParamInfo<CorrelationKernel>& info) {
                           return std::string(correlationKernelName(info.param));
                         });

TEST(KernelChoice, TheFastestIsOneThisProcessorRuns) {
  EXPECT_TRUE(correlationKernelAvailable(fastestCorrelationKernel()));
  EXPECT_TRUE(correlationKernelAvailable(CorrelationKernel::portable));
  for (const CorrelationKernel kernel : allCorrelationKernels) {
    if (!correlationKernelAvailable(kernel)) {
      auto state = std::make_unique<CorrelationState>();
      // A marker: a completed correlation zeroes the block bits, so finding it intact shows that
      // nothing ran.
      state->input.blockBits.fill(0x1234);
      EXPECT_FALSE(correlateBlockMmxWith(kernel, *state, 1, 72));
      EXPECT_EQ(state->input.blockBits[0], 0x1234) << "an unavailable kernel must leave the state alone";
    }
  }
}

TEST(KernelCheck, EveryKernelThisProcessorRunsPassesIt) {
  const std::vector<std::pair<CorrelationKernel, kernels::KernelFunction>> functions{
      {CorrelationKernel::portable, kernels::correlatePortable},
      {CorrelationKernel::popcnt, kernels::correlatePopcnt},
      {CorrelationKernel::avx2, kernels::correlateAvx2},
      {CorrelationKernel::avx512, kernels::correlateAvx512}};
  for (const auto& [kernel, function] : functions) {
    // The check calls the function directly, so this guard is what keeps unsupported instructions
    // from being executed.
    if (correlationKernelAvailable(kernel)) {
      EXPECT_TRUE(kernels::agreesWithPortable(function)) << correlationKernelName(kernel);
    }
  }
}

// Kernels wrong in the ways a kernel for another processor can be: one channel of the twelve, the shorter
// lengths only, the last word of the string.
void wrongInTheLastChannel(const kernels::KernelJob& job, MatchChannels& channels) {
  kernels::correlatePortable(job, channels);
  // Correct for fewer than twelve channels and off by just one at twelve, so the check must
  // include a full-width job and compare sums exactly.
  if (job.channels == channelCount) channels[channelCount - 1].sumOfCounts += 1;
}
// Gives the right figures when the job already has historyRecords records, so only a shorter job
// can expose it. It reads the string and masks to full length whatever the job's own length.
void alwaysAtFullLength(const kernels::KernelJob& job, MatchChannels& channels) {
  kernels::KernelJob full = job;
  full.records = historyRecords;
  kernels::correlatePortable(full, channels);
}
void withoutTheLastWord(const kernels::KernelJob& job, MatchChannels& channels) {
  alignas(64) std::array<uint64_t, kernels::maxStringWords + 1> string{};
  // A record is four 64-bit words and the block adds four more, so the string has 4 x records + 4.
  // Copying one fewer leaves the last at zero: for 72 records, 291 words are copied and word 291
  // stays empty.
  std::copy_n(job.string, 4 * job.records + 3, string.begin());
  kernels::KernelJob shortened = job;
  shortened.string = string.data();
  kernels::correlatePortable(shortened, channels);
}

TEST(KernelCheck, AKernelThatGivesOtherFiguresFailsIt) {
  for (const kernels::KernelFunction wrong : {wrongInTheLastChannel, alwaysAtFullLength, withoutTheLastWord}) {
    EXPECT_FALSE(kernels::agreesWithPortable(wrong));
  }
}

TEST(KernelChoice, TheFastestPassesTheCheck) {
  const std::vector<std::pair<CorrelationKernel, kernels::KernelFunction>> functions{
      {CorrelationKernel::popcnt, kernels::correlatePopcnt},
      {CorrelationKernel::avx2, kernels::correlateAvx2},
      {CorrelationKernel::avx512, kernels::correlateAvx512}};
  for (const auto& [kernel, function] : functions) {
    // At most one entry matches, so only the kernel chosen for this processor is run.
    if (kernel == fastestCorrelationKernel()) {
      EXPECT_TRUE(kernels::agreesWithPortable(function)) << correlationKernelName(kernel);
    }
  }
}

}  // namespace
}  // namespace matching
