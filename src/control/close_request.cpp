#include "control/close_request.hpp"

#include "control/dispatcher.hpp"
#include "control/endings.hpp"
#include "control/system_timer.hpp"
#include "matching/comparison.hpp"

namespace control {

void installCloseHandler(Program& program) {
  program.pc.machine().setVector(platform::closeRequestVector, [&program] { endOnCloseRequest(program); });
}

void endOnCloseRequest(Program& program) {
  program.ending.closing = 1;
  if (program.takenOver == TakeOver::nothing) quitProgram(program, normalReturnCode);
  if (program.ending.messageWaiting != 0) restoreAndQuit(program);
  if (program.comparison.logOpen != 0) {
    // Comparison mode runs the timer in mode 2 for its performance figure, and its log table is open.
    restoreSystemTimer(program.pc.machine());
    matching::ComparisonContext context = comparisonContext(program);
    matching::writeFinishIfComparing(context);
  }
  userExit(program);
}

}  // namespace control
