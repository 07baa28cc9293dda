#include "control/close_request.hpp"
#include "control/dispatcher.hpp"
#include "control/start_up.hpp"

namespace control {

void runProgram(platform::Pc& pc, std::string_view commandTail) {
  // The handlers are closures over this record: it lives in this frame, which the run never leaves.
  Program program = makeProgram(pc);
  installCloseHandler(program);
  // Stated by the host when the run ends, whichever ending it takes, once a comparison has run: whether it
  // kept up. After the usage text, a missing card or a run that never compared they would only be noise.
  const auto afterComparison = [&program](const auto& count) {
    return [&program, &count]() -> std::optional<uint64_t> {
      if (program.comparison.runsStarted == 0) return std::nullopt;
      return static_cast<uint64_t>(count);
    };
  };
  pc.addEndOfRunCounter("comparison blocks conditioned", afterComparison(program.card.blocksConditioned));
  pc.addEndOfRunCounter("comparison blocks lost (overwritten before the loop took them)",
                        afterComparison(program.card.blocksLost));
  pc.addEndOfRunCounter("first comparison block began at input sample",
                        afterComparison(program.comparison.firstRunInputSample));
  enterProgram(program, commandTail);
  runScreens(program, startUp(program));
}

}  // namespace control
