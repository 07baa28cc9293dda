#include "platform/host/runner/raw_terminal.hpp"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

namespace {

// Read by signal handlers: plain data set before raw mode goes on.
int terminalDescriptor = -1;
struct termios savedMode {};
volatile sig_atomic_t rawActive = 0;

constexpr int endingSignals[] = {SIGQUIT, SIGHUP, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

void restoreAndResignal(int signalNumber) {
  restoreTerminal();
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
}

void installEndingHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = restoreAndResignal;
  sigemptyset(&action.sa_mask);
  // The raise inside the handler must be delivered at once.
  action.sa_flags = SA_NODEFER;
  for (const int signalNumber : endingSignals) {
    struct sigaction previous {};
    ::sigaction(signalNumber, nullptr, &previous);
    // A signal the process was started to ignore (nohup) stays ignored.
    if (previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signalNumber, &action, nullptr);
  }
  std::atexit(restoreTerminal);
}

}  // namespace

bool enterRawTerminal(int descriptor) {
  if (rawActive != 0) return true;
  if (::isatty(descriptor) == 0) return false;
  if (::tcgetpgrp(descriptor) != ::getpgrp()) return false;
  struct termios mode {};
  if (::tcgetattr(descriptor, &mode) != 0) return false;
  savedMode = mode;
  terminalDescriptor = descriptor;

  mode.c_iflag &= static_cast<tcflag_t>(~(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON));
  mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | IEXTEN));
  mode.c_cflag |= CS8;
  // Reads return at once with what is there: the host looks only after poll(2) said there is something.
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  mode.c_cc[VSUSP] = _POSIX_VDISABLE;
  installEndingHandlers();
  rawActive = 1;
  if (::tcsetattr(descriptor, TCSAFLUSH, &mode) != 0) {
    rawActive = 0;
    return false;
  }
  return true;
}

void restoreTerminal() {
  if (rawActive == 0) return;
  rawActive = 0;
  ::tcsetattr(terminalDescriptor, TCSAFLUSH, &savedMode);
}

}  // namespace platform
