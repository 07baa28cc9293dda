#include "control/close_request.hpp"
#include "control/dispatcher.hpp"
#include "control/start_up.hpp"

namespace control {

void runProgram(platform::Pc& pc, std::string_view commandTail) {
  // The handlers are closures over this record: it lives in this frame, which the run never leaves.
  Program program = makeProgram(pc);
  installCloseHandler(program);
  enterProgram(program, commandTail);
  runScreens(program, startUp(program));
}

}  // namespace control
