/*
 * Switches timer channel 0 between its two modes and turns pairs of precise readings into
 * percentages, with the interval's start kept in the program record.
 */
#include "control/system_timer.hpp"

#include "matching/real_time_percent.hpp"

namespace control {

namespace {

void programChannel0(platform::Machine& machine, uint8_t command) {
  // The command must come first: it tells the channel to expect a low and then a high count byte.
  machine.out8(timerCommandPort, command);
  // Count 0 stands for 65536: low byte, then high byte.
  machine.out8(timerChannel0Port, 0);
  machine.out8(timerChannel0Port, 0);
}

}  // namespace

void startMeasureTimer(platform::Machine& machine) { programChannel0(machine, timerMode2Command); }

void restoreSystemTimer(platform::Machine& machine) { programChannel0(machine, timerMode3Command); }

uint32_t readPreciseTime(const platform::Machine& machine) { return machine.preciseTimerClocks(); }

uint16_t percentOfRealTime(Program& program) {
  const uint32_t now = readPreciseTime(program.pc.machine());
  const uint16_t percent = matching::percentOfRealTime(program.measureStart, now);
  // The same reading ends this interval and starts the next, so no clocks are lost between them.
  program.measureStart = now;
  return percent;
}

void storeStartTime(Program& program) { program.measureStart = readPreciseTime(program.pc.machine()); }

}  // namespace control
