// The program binary: the host runner takes its own options off the command line, builds the PC and runs the
// program's entry on it with the DOS command tail.

#include "control/start_up.hpp"
#include "platform/host/runner/host_runner.hpp"

int main(int argc, char** argv) {
  return platform::runHost(argc, argv, [](platform::Pc& pc, std::string_view commandTail) {
    control::runProgram(pc, commandTail);
  });
}
