/*
 * Checks that findCoincidences reports a channel at the block where its level reaches the
 * threshold, and again only after a fall below it. Each test builds a small level table, passes it
 * in with a ChannelStates object and looks at the blocks, channels or levels found. Handing the
 * same states to a second call joins two parts into one run.
 */
#include "scan/coincidences.hpp"

#include <gtest/gtest.h>

namespace scan {
namespace {

// A table of one pattern per column: levels[block][pattern].
LevelTable tableOf(const std::vector<std::vector<uint8_t>>& levels, uint32_t firstBlock = 0) {
  LevelTable table;
  table.firstBlock = firstBlock;
  table.blocks = static_cast<uint32_t>(levels.size());
  table.patterns = static_cast<uint16_t>(levels.front().size());
  // Rows are laid end to end, so each must be as long as the first, and there must be at least
  // one.
  for (const auto& row : levels) table.levels.insert(table.levels.end(), row.begin(), row.end());
  return table;
}

std::vector<uint32_t> blocksOf(const std::vector<Coincidence>& found) {
  std::vector<uint32_t> blocks;
  for (const Coincidence& c : found) blocks.push_back(c.block);
  return blocks;
}

TEST(CoincidenceRule, CountsEachRiseToTheThreshold) {
  // 20, 30, 35, 28, 29 with threshold 29: at 30 and again at 29, after the fall to 28.
  ChannelStates states;
  const auto found = findCoincidences(tableOf({{20}, {30}, {35}, {28}, {29}}), 29, states, false);
  EXPECT_EQ(blocksOf(found), (std::vector<uint32_t>{1, 4}));
  EXPECT_EQ(found[0].level, 30);
  EXPECT_EQ(found[1].level, 29);
  EXPECT_EQ(states[0].coincidenceCount, 2);
  EXPECT_EQ(states[0].inCoincidence, 1);
  EXPECT_EQ(states[0].currentLevel, 29);
}

// Level 0 already meets threshold 0, so no level can fall below it and start a second rise, not
// even the 54.
TEST(CoincidenceRule, ThresholdZeroCountsOnceAtTheFirstBlock) {
  ChannelStates states;
  const auto found = findCoincidences(tableOf({{0, 5}, {0, 0}, {54, 3}}), 0, states, false);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].block, 0u);
  EXPECT_EQ(found[0].channel, 0);
  EXPECT_EQ(found[1].block, 0u);
  EXPECT_EQ(found[1].channel, 1);
}

TEST(CoincidenceRule, StatesCarryOverFromOnePartToTheNext) {
  ChannelStates states;
  EXPECT_EQ(findCoincidences(tableOf({{10}, {40}}), 29, states, false).size(), 1u);
  // Still at or above the threshold when the next part begins: no new coincidence.
  const auto found = findCoincidences(tableOf({{41}, {3}, {33}}, 2), 29, states, false);
  // Block 4 is the 33, third row of a part that starts at block 2; the fall to 3 lets it count.
  EXPECT_EQ(blocksOf(found), (std::vector<uint32_t>{4}));
}

TEST(CoincidenceRule, FirstStopsAtTheLowestChannelOfTheBlock) {
  ChannelStates states;
  const auto found = findCoincidences(tableOf({{0, 0, 0}, {0, 31, 40}, {50, 50, 50}}), 29, states, true);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].block, 1u);
  EXPECT_EQ(found[0].channel, 1);
}

}  // namespace
}  // namespace scan
