#include "matching/correlation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <random>
#include <vector>

namespace matching {
namespace {

void setBit(std::span<uint16_t> words, std::size_t index) {
  words[index / 16] = static_cast<uint16_t>(words[index / 16] | (1u << (index % 16)));
}

class PlainCorrelation : public testing::Test {
 protected:
  void SetUp() override { buildPopcountTable(state->popcountTable); }

  void randomise(uint32_t seed) {
    std::mt19937 random(seed);
    for (uint16_t& w : state->input.blockBits) {
      w = static_cast<uint16_t>(random());
    }
    for (uint16_t& w : state->input.bitHistory) {
      w = static_cast<uint16_t>(random());
    }
  }

  std::unique_ptr<CorrelationState> state = std::make_unique<CorrelationState>();
};

TEST_F(PlainCorrelation, EmptyStringsCountNothing) {
  state->channels[0] = MatchChannel{7, 7, 7};
  correlateBlockPlain(*state, 72);
  EXPECT_EQ(state->channels[0].sumOfCounts, 0u);
  EXPECT_EQ(state->channels[0].minCount, 0);
  EXPECT_EQ(state->channels[0].maxCount, 0);
}

TEST_F(PlainCorrelation, AFullRecordCounts256AtEveryStep) {
  state->input.blockBits.fill(0xFFFF);
  state->input.bitHistory.fill(0xFFFF);
  std::fill_n(state->masks[0].begin() + 5 * recordWords, recordWords, uint16_t{0xFFFF});
  correlateBlockPlain(*state, 72);
  EXPECT_EQ(state->channels[0].sumOfCounts, 256u * 256u);
  EXPECT_EQ(state->channels[0].minCount, 256);
  EXPECT_EQ(state->channels[0].maxCount, 256);
}

// One history bit (or one block bit) and one mask bit: after step t, history bit q holds what stood t + 1 bits
// lower in the string "block bits followed by the history", so the two meet in at most one step.
struct MeetingCase {
  bool inBlock;          // the single input bit stands in BlockBits (else in the history)
  std::size_t inputBit;  // its index there
  std::size_t maskBit;
  uint16_t durationBlocks;
  uint32_t meetings;
};

TEST_F(PlainCorrelation, BitsMoveUpOnePlacePerStep) {
  const std::vector<MeetingCase> cases = {
      {true, 0, 0, 72, 1},      // the newest sample reaches history bit 0 at the last step
      {true, 255, 255, 72, 1},  // the oldest sample reaches bit 255 at the last step
      {true, 255, 0, 72, 1},    // and passes bit 0 at the first step
      {true, 10, 11, 72, 0},    // a block bit never gets higher than its own index
      {false, 0, 256, 72, 1},   // a history bit moves up by 256 places at most
      {false, 0, 257, 72, 0},
      {false, 100, 100, 72, 0},  // it has left its place after the first step
      {false, 12000, 12001, 48, 1},
      {false, 12287, 12288, 48, 0},  // bit 12288 lies in record 48, which a 48-block comparison leaves out
      {false, 12287, 12288, 60, 1},
  };
  for (const MeetingCase& c : cases) {
    state->input.blockBits.fill(0);
    state->input.bitHistory.fill(0);
    state->masks[0].fill(0);
    setBit(c.inBlock ? std::span<uint16_t>(state->input.blockBits) : std::span<uint16_t>(state->input.bitHistory),
           c.inputBit);
    setBit(state->masks[0], c.maskBit);
    correlateBlockPlain(*state, c.durationBlocks);
    EXPECT_EQ(state->channels[0].sumOfCounts, c.meetings) << "input bit " << c.inputBit << " mask bit " << c.maskBit;
    EXPECT_EQ(state->channels[0].maxCount, c.meetings);
    EXPECT_EQ(state->channels[0].minCount, 0);
  }
}

TEST_F(PlainCorrelation, HistoryMovesByOneWholeBlock) {
  struct LengthCase {
    uint16_t durationBlocks;
  };
  for (const LengthCase c : {LengthCase{48}, LengthCase{60}, LengthCase{72}}) {
    randomise(c.durationBlocks);
    const InputBits before = state->input;
    correlateBlockPlain(*state, c.durationBlocks);
    const std::size_t moved = recordWords * c.durationBlocks;
    const BitHistory& after = state->input.bitHistory;
    // Record 0 holds the block's bits, newest sample in bit 0; records 1..D-1 what 0..D-2 held; the rest stood.
    EXPECT_TRUE(std::equal(before.blockBits.begin(), before.blockBits.end(), after.begin()));
    EXPECT_TRUE(std::equal(before.bitHistory.begin(), before.bitHistory.begin() + moved - recordWords,
                           after.begin() + recordWords));
    EXPECT_TRUE(std::equal(before.bitHistory.begin() + moved, before.bitHistory.end(), after.begin() + moved));
    EXPECT_TRUE(std::ranges::all_of(state->input.blockBits, [](uint16_t w) { return w == 0; }));
  }
}

TEST_F(PlainCorrelation, MultiChannelPathAgreesForOneChannel) {
  randomise(1);
  std::mt19937 random(2);
  for (uint16_t& w : state->masks[0]) {
    w = static_cast<uint16_t>(random());
  }
  auto multi = std::make_unique<CorrelationState>(*state);
  correlateBlockPlain(*state, 60);
  correlateBlockMmx(*multi, 1, 60);
  EXPECT_EQ(multi->input.bitHistory, state->input.bitHistory);
  EXPECT_EQ(multi->channels[0].sumOfCounts, state->channels[0].sumOfCounts);
  EXPECT_EQ(multi->channels[0].minCount, state->channels[0].minCount);
  EXPECT_EQ(multi->channels[0].maxCount, state->channels[0].maxCount);
  // Channels beyond n are cleared but never updated.
  for (std::size_t k = 1; k < channelCount; ++k) {
    EXPECT_EQ(multi->channels[k].sumOfCounts, 0u);
    EXPECT_EQ(multi->channels[k].maxCount, 0);
    EXPECT_EQ(multi->channels[k].minCount, 65535);
  }
}

TEST_F(PlainCorrelation, IdenticalMasksGiveIdenticalFigures) {
  randomise(3);
  std::mt19937 random(4);
  for (uint16_t& w : state->masks[0]) {
    w = static_cast<uint16_t>(random());
  }
  for (std::size_t k = 1; k < 7; ++k) {
    state->masks[k] = state->masks[0];
  }
  correlateBlockMmx(*state, 7, 72);
  EXPECT_GT(state->channels[0].sumOfCounts, 0u);
  for (std::size_t k = 1; k < 7; ++k) {
    EXPECT_EQ(state->channels[k].sumOfCounts, state->channels[0].sumOfCounts);
    EXPECT_EQ(state->channels[k].minCount, state->channels[0].minCount);
    EXPECT_EQ(state->channels[k].maxCount, state->channels[0].maxCount);
  }
}

TEST(PopcountTable, CountsTheBitsOfEveryByte) {
  PopcountTable table{};
  buildPopcountTable(table);
  for (unsigned v = 0; v < 256; ++v) {
    EXPECT_EQ(table[v], std::popcount(v)) << v;
  }
  const std::array<uint16_t, 3> words{0xFFFF, 0x0101, 0x8000};
  EXPECT_EQ(countBitsWithTable(table, words), 19u);
}

}  // namespace
}  // namespace matching
