#pragma once
// The program's way onto the platform. The program's main hands its arguments and its entry to runHost,
// which takes the host's own options off the command line, sets up the audio and the input, builds the PC,
// picks the backend (a window, or headless) and runs the entry on the PC with the rest of the command line
// as its DOS command tail (a blank and the arguments, as DOS passes them).
//
// Before the program starts, runHost returns the process's exit status: 0 after --help, --version or --list-devices, 2
// for a bad host option, a key script that does not parse or a sound file that cannot be read, each with its
// message on standard error. Once the program runs, the run ends only through Machine::terminate (DOS's end
// of program; an entry that returns ends as terminate(0) would): the card's output is brought up to date and
// the sink finished, the terminal put back, the text screen as it stands written to standard output in UTF-8,
// the end-of-run report (capture samples lost, keys dropped by a full keyboard buffer) written to standard
// error when there is one, and the process exits with the return code.
//
//   int main(int argc, char** argv) {
//     return platform::runHost(argc, argv, [](platform::Pc& pc, std::string_view commandTail) { ... });
//   }
//
// The close request (SIGINT, SIGTERM, SIGHUP, SIGQUIT, a quit in the key script, --max-run, a closed window, a
// lost display, a wait for a key that nothing can answer any more) reaches the program through vector 0x23 at
// its next poll point; until the program installs its own handler there, the request ends the run as above
// with return code 0. Without a window the lines of the program's messages go to standard error as they appear.

#include <functional>
#include <string_view>

namespace platform {

class Pc;

using ProgramEntry = std::function<void(Pc& pc, std::string_view commandTail)>;

int runHost(int argc, char** argv, ProgramEntry entry);

}  // namespace platform
