/*
 * Alternates between the manager and comparison mode, and builds the context that comparison mode
 * works on. Each screen returns the next one to the loop, which has no exit of its own. Comparison
 * mode is handed the endings and the timer functions as closures.
 */
#include "control/dispatcher.hpp"

#include "control/endings.hpp"
#include "control/manager_loop.hpp"
#include "control/system_timer.hpp"
#include "matching/comparison.hpp"

namespace control {

// The closures hold references to program and its machine, so both must outlive the returned
// hooks.
matching::ComparisonHooks comparisonHooks(Program& program) {
  platform::Machine& machine = program.pc.machine();
  return matching::ComparisonHooks{
      .fatalFileError = [&program] { fatalFileError(program); },
      .startMeasureTimer = [&machine] { startMeasureTimer(machine); },
      .restoreSystemTimer = [&machine] { restoreSystemTimer(machine); },
      .readPreciseTime = [&machine] { return readPreciseTime(machine); },
      .restoreCardVector = [&program] { restoreCardVector(program); },
      .quitProgram = [&program](uint8_t code) { quitProgram(program, code); },
  };
}

matching::ComparisonContext comparisonContext(Program& program) {
  return matching::ComparisonContext{
      .pc = program.pc,
      .settings = program.settings,
      .card = program.card,
      .screen = program.screen,
      .catalogue = program.catalogue,
      .conditioning = program.conditioning,
      .correlation = program.correlation,
      .pseudoRandom = program.pseudoRandom,
      .managerDcMean = program.manager.dcMean,
      .hasMmx = program.hasMmx != 0,
      .measuredPerformance = [&program](uint8_t patterns, uint16_t durationBlocks) {
        // The order changes here: the closure takes the pattern count first, performanceFigure the
        // duration.
        return performanceFigure(program.performance, durationBlocks, patterns);
      },
      .hooks = comparisonHooks(program),
      .state = program.comparison,
  };
}

void runScreens(Program& program, NextScreen first) {
  NextScreen next = first;
  for (;;) {
    if (next == NextScreen::comparison) {
      matching::ComparisonContext context = comparisonContext(program);
      const matching::ComparisonExit exit = matching::runComparison(context);
      // A refused pattern has its own way back into the manager; every other exit asks for
      // managerFull.
      next = exit == matching::ComparisonExit::refusedPattern ? NextScreen::managerFromStep2 : NextScreen::managerFull;
    } else {
      next = openManagerScreen(program, next);
    }
  }
}

}  // namespace control
