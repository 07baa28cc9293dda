#include "control/close_request.hpp"
#include "control/dispatcher.hpp"
#include "control/start_up.hpp"

namespace control {

void runProgram(platform::Pc& pc, std::string_view commandTail) {
  // The handlers are closures over this record: it lives in this frame, which the run never leaves.
  Program program = makeProgram(pc);
  installCloseHandler(program);
  // Stated by the host when the run ends, whichever ending it takes: whether the comparison kept up.
  pc.addEndOfRunCounter("comparison blocks conditioned", [&program] { return program.card.blocksConditioned; });
  pc.addEndOfRunCounter("comparison blocks lost (overwritten before the loop took them)",
                        [&program] { return program.card.blocksLost; });
  enterProgram(program, commandTail);
  runScreens(program, startUp(program));
}

}  // namespace control
