#pragma once
// The pseudo-random words that stand in the history before real input has filled it, and that give the
// performance measurement noise to work on. One state, 0x0F0F at program start, runs on through every use.

#include <cstdint>
#include <span>

namespace matching {

struct PseudoRandomState {
  uint16_t value = 0x0F0F;
};

// Shifts the state right by one with bit 1 XOR bit 3 XOR bit 12 entering at bit 15; the new state is the result.
uint16_t nextPseudoRandom(PseudoRandomState& state);

void fillPseudoRandom(std::span<uint16_t> words, PseudoRandomState& state);

}  // namespace matching
