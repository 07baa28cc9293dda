#pragma once
// Channel 0 of the interval timer, which the BIOS runs in mode 3 at the full count (18.2 ticks a second), and
// the precise time of the performance figures.

#include <cstdint>

#include "control/program.hpp"

namespace control {

inline constexpr uint16_t timerCommandPort = 0x43;
inline constexpr uint16_t timerChannel0Port = 0x40;
// Channel 0, low byte then high byte, binary; mode 2 (rate generator) or mode 3 (square wave).
inline constexpr uint8_t timerMode2Command = 0x34;
inline constexpr uint8_t timerMode3Command = 0x36;

// Mode 2 with the full count: the tick rate stays the BIOS standard, but the count falls by one per clock, so
// that a time can be read between two ticks.
void startMeasureTimer(platform::Machine& machine);
// Mode 3 with the full count, as the BIOS sets it.
void restoreSystemTimer(platform::Machine& machine);

// The time in timer clocks (1,193,180 a second) modulo 2^32. On this machine the platform's precise timer
// counts them: it joins the BIOS tick count and the channel's latched count as one monotonic reading.
uint32_t readPreciseTime(const platform::Machine& machine);

// The percentage of real time since the stored start (saturating; see matching/real_time_percent.hpp); the
// stored start becomes now, so that the next call measures the next interval.
uint16_t percentOfRealTime(Program& program);
// Stores the start of the next interval.
void storeStartTime(Program& program);

}  // namespace control
