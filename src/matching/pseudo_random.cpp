/*
 * Steps a 16-bit feedback shift register held by the caller.
 */
#include "matching/pseudo_random.hpp"

namespace matching {

uint16_t nextPseudoRandom(PseudoRandomState& state) {
  const uint16_t s = state.value;
  // From 0x0F0F the three bits are 1, 1 and 0, so 0 enters and 0x0787 follows; a state of 0 would
  // stay 0.
  const auto feedback = static_cast<uint16_t>(((s >> 1) ^ (s >> 3) ^ (s >> 12)) & 1u);
  state.value = static_cast<uint16_t>((s >> 1) | (feedback << 15));
  return state.value;
}

void fillPseudoRandom(std::span<uint16_t> words, PseudoRandomState& state) {
  for (uint16_t& w : words) {
    w = nextPseudoRandom(state);
  }
}

}  // namespace matching
