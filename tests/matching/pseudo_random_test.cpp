#include "matching/pseudo_random.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace matching {
namespace {

TEST(PseudoRandom, StartsFromTheProgramsSeed) {
  PseudoRandomState state;
  EXPECT_EQ(nextPseudoRandom(state), 0x0787);
  EXPECT_EQ(nextPseudoRandom(state), 0x83C3);
  EXPECT_EQ(nextPseudoRandom(state), 0xC1E1);
  EXPECT_EQ(nextPseudoRandom(state), 0x60F0);
  EXPECT_EQ(state.value, 0x60F0);
}

TEST(PseudoRandom, FillingRunsOnFromWhereTheStateStands) {
  PseudoRandomState one;
  std::vector<uint16_t> whole(1152 + 1152);
  fillPseudoRandom(whole, one);
  EXPECT_EQ(whole[0], 0x0787);
  EXPECT_EQ(whole[3], 0x60F0);

  // A history and then a mask filled in turn continue one sequence; nothing resets it.
  PseudoRandomState two;
  std::vector<uint16_t> history(1152);
  std::vector<uint16_t> mask(1152);
  fillPseudoRandom(history, two);
  fillPseudoRandom(mask, two);
  EXPECT_TRUE(std::equal(history.begin(), history.end(), whole.begin()));
  EXPECT_TRUE(std::equal(mask.begin(), mask.end(), whole.begin() + 1152));
  EXPECT_EQ(two.value, one.value);
  // The words are noise, not a short cycle: the state never returns to the seed within a history's length.
  EXPECT_EQ(std::count(whole.begin(), whole.end(), 0x0F0F), 0);
}

}  // namespace
}  // namespace matching
