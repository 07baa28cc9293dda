#include "platform/host/runner/close_signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace platform {

namespace {

volatile sig_atomic_t closeSignalArrived = 0;
int wakeRead = -1;
int wakeWrite = -1;

void onCloseSignal(int) {
  const int savedErrno = errno;
  closeSignalArrived = 1;
  if (wakeWrite >= 0) {
    const char byte = 1;
    // A full pipe already holds a wake-up; losing this byte loses nothing.
    [[maybe_unused]] const ssize_t ignored = ::write(wakeWrite, &byte, 1);
  }
  errno = savedErrno;
}

bool makeWakePipe() {
  int ends[2];
  if (::pipe(ends) != 0) return false;
  for (const int end : ends) {
    ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    ::fcntl(end, F_SETFD, FD_CLOEXEC);
  }
  wakeRead = ends[0];
  wakeWrite = ends[1];
  return true;
}

}  // namespace

void installCloseSignals() {
  if (wakeRead < 0) makeWakePipe();
  struct sigaction action {};
  action.sa_handler = onCloseSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a host asleep in poll(2) or nanosleep comes back at once with EINTR.
  action.sa_flags = 0;
  sigset_t closeSignals;
  sigemptyset(&closeSignals);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    ::sigaction(signal, &action, nullptr);
    sigaddset(&closeSignals, signal);
  }
  // A reader that went away (standard output into a pipe closed early) makes a write fail with EPIPE, and a
  // file that reaches the size limit (ulimit -f) with EFBIG: the program handles a failed write (its file error
  // exit), while the signals would end the process with a status a script reads as a pattern heard.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
  // A launcher may start the process with these signals blocked; one that already came waits in the mask
  // and reaches the handler now.
  ::sigprocmask(SIG_UNBLOCK, &closeSignals, nullptr);
}

bool takeCloseSignal() {
  if (closeSignalArrived == 0) return false;
  closeSignalArrived = 0;
  if (wakeRead >= 0) {
    char drain[64];
    while (::read(wakeRead, drain, sizeof drain) > 0) {
    }
  }
  return true;
}

int closeSignalWakeDescriptor() { return wakeRead; }

}  // namespace platform
