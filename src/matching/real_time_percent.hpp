#pragma once
// How much of real time the work of one block needs, from two readings of the precise timer (1,193,180
// clocks a second, modulo 2^32): 100 means the work just fits into one block period, more is better.

#include <cstdint>

namespace matching {

// 100 x the timer clocks of one block (1,193,180 / 24), truncated.
inline constexpr uint32_t blockPeriodPercentClocks = 4971583;

// 4971583 div (now - start), less 5, at least 0. Today's processors finish a block within a few clocks, so the
// quotient no longer fits 16 bits and the interval can be 0: the figure is kept exact where it fits and
// otherwise held at 65535, and an interval of 0 counts as the fastest figure.
uint16_t percentOfRealTime(uint32_t startTime, uint32_t nowTime);

// The screens give a figure four characters (the manager's line, the performance table, the comparison
// panel). Today's processors reach five digits, which would run into the frame: such a figure shows as 9999.
inline constexpr uint16_t widestShownPercent = 9999;
constexpr uint16_t shownPercent(uint16_t percent) {
  return percent > widestShownPercent ? widestShownPercent : percent;
}

}  // namespace matching
