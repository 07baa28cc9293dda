#include "control/close_request.hpp"

#include "control/endings.hpp"

namespace control {

void installCloseHandler(Program& program) {
  program.pc.machine().setVector(platform::closeRequestVector, [&program] { endOnCloseRequest(program); });
}

void endOnCloseRequest(Program& program) {
  program.ending.closing = 1;
  if (program.takenOver == TakeOver::nothing) quitProgram(program, normalReturnCode);
  if (program.ending.messageWaiting != 0) restoreAndQuit(program);
  userExit(program);
}

}  // namespace control
