/*
 * Starts a program with fork and exec, its output on pipes, and gathers what it leaves until it
 * ends or its time is up. The argument and environment arrays are built before the fork, and a
 * third pipe tells the parent whether exec worked. After that one loop does everything: it sends
 * the signal and the terminal input once their trigger text has been captured, enforces the time
 * limit, drains the streams and reaps the child. The scratch directory and the line filter beside
 * it serve tests that prepare files for a run and examine its standard error.
 */
#include "e2e/support/run_child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

extern char** environ;

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Owns one descriptor and closes it when it goes, so each early return of runChild releases the
// pipes and the terminal. -1 means none, which makes a second reset harmless.
struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  explicit Descriptor(int value) : fd(value) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// Both ends close on exec. The copies that dup2 puts on 0 to 2 do not carry that flag and stay
// open in the program, while the write end of the exec pipe disappears with a successful exec,
// which is what the parent waits for.
bool makePipe(Descriptor& readEnd, Descriptor& writeEnd) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  readEnd.fd = ends[0];
  writeEnd.fd = ends[1];
  return true;
}

// The environment as the child gets it, made before fork so the child only has to exec.
std::vector<std::string> childEnvironment(const ChildOptions& options) {
  // An inherited entry is left out when the options name the same variable: with LANG=C inherited
  // and LANG set to ru_RU, the child gets only LANG=ru_RU, not two entries of which either might
  // win.
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& [key, value] : options.environment) replaced = replaced || key == name;
    if (!replaced) entries.push_back(text);
  }
  for (const auto& [key, value] : options.environment) entries.push_back(key + "=" + value);
  return entries;
}

// The pointers lead into the strings themselves, so `texts` must stay alive and unchanged until
// exec has used them. The closing null is how execve finds the end.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads what is there without waiting; false at the end of the stream.
bool drain(int fd, std::string* into) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      if (into != nullptr) into->append(buffer, static_cast<size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // EAGAIN comes only from a non-blocking descriptor; on a blocking one this loop would wait for
    // the child instead of returning. runChild sets the flag before its first call.
    if (got < 0 && errno == EAGAIN) return true;
    // 0 is the end; EIO is how a pseudo-terminal's master says that no slave is left.
    return false;
  }
}

bool shows(const ChildRun& run, const std::string& text) {
  return text.empty() || run.err.find(text) != std::string::npos || run.out.find(text) != std::string::npos;
}

}  // namespace

ChildRun runChild(const std::filesystem::path& program, const ChildOptions& options) {
  ChildRun run;
  Descriptor outRead, outWrite, errRead, errWrite, execRead, execWrite;
  if (!makePipe(outRead, outWrite) || !makePipe(errRead, errWrite) || !makePipe(execRead, execWrite)) {
    run.err = std::string("pipe: ") + std::strerror(errno);
    return run;
  }
  Descriptor master, slave;
  std::string slaveName;
  if (options.terminal) {
    master.fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master.fd < 0 || ::grantpt(master.fd) != 0 || ::unlockpt(master.fd) != 0) {
      run.err = std::string("pseudo-terminal: ") + std::strerror(errno);
      return run;
    }
    slaveName = ::ptsname(master.fd);
    // Held open here so the terminal's mode can still be read after the child is gone.
    slave.fd = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }

  std::vector<std::string> argumentTexts{program.string()};
  argumentTexts.insert(argumentTexts.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> environmentTexts = childEnvironment(options);
  std::vector<char*> argv = pointersTo(argumentTexts);
  std::vector<char*> envp = pointersTo(environmentTexts);
  const std::string directory = options.workingDirectory.string();

  // The mask starts empty and replaces the inherited one, so signals blocked in the test process
  // are not blocked in the child unless the options list them.
  sigset_t childMask;
  sigemptyset(&childMask);
  for (const int blocked : options.blockedSignals) sigaddset(&childMask, blocked);
  const pid_t child = ::fork();
  if (child < 0) {
    run.err = std::string("fork: ") + std::strerror(errno);
    return run;
  }
  if (child == 0) {
    // Only async-signal-safe calls from here to exec.
    int input = -1;
    // TIOCSCTTY works only for a session leader that has no controlling terminal yet, hence setsid
    // comes first.
    if (options.terminal) {
      ::setsid();
      input = ::open(slaveName.c_str(), O_RDWR);
      if (input >= 0) ::ioctl(input, TIOCSCTTY, 0);
    } else {
      input = ::open("/dev/null", O_RDONLY);
    }
    int failure = 0;
    ::sigprocmask(SIG_SETMASK, &childMask, nullptr);
    if (input < 0 || ::dup2(input, STDIN_FILENO) < 0 || ::dup2(outWrite.fd, STDOUT_FILENO) < 0 ||
        ::dup2(errWrite.fd, STDERR_FILENO) < 0 || (!directory.empty() && ::chdir(directory.c_str()) != 0)) {
      failure = errno;
    } else {
      ::execve(argv[0], argv.data(), envp.data());
      failure = errno;
    }
    [[maybe_unused]] const ssize_t ignored = ::write(execWrite.fd, &failure, sizeof failure);
    ::_exit(127);
  }

  // The parent has to give up its write ends: as long as it held them, the reads here would never
  // see the end of a stream, even with the child gone.
  outWrite.reset();
  errWrite.reset();
  execWrite.reset();
  int failure = 0;
  // This blocks until the child has either exec'd, which closes the pipe and yields 0 bytes, or
  // sent the errno of the step that failed. In the second case the child exits at once and is
  // reaped here.
  if (::read(execRead.fd, &failure, sizeof failure) == static_cast<ssize_t>(sizeof failure)) {
    ::waitpid(child, nullptr, 0);
    run.err = "cannot run " + program.string() + ": " + std::strerror(failure);
    return run;
  }
  run.started = true;
  for (const int fd : {outRead.fd, errRead.fd, master.fd}) {
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  }

  const Clock::time_point deadline = Clock::now() + options.timeout;
  bool outOpen = true, errOpen = true;
  // Both flags start as true when there is nothing to send, and each is set after one attempt, so
  // neither the signal nor the input is repeated.
  bool signalSent = !options.signal.has_value();
  bool inputSent = !options.terminal || options.terminalInput.empty();
  int status = 0;
  bool reaped = false;
  while (!reaped) {
    if (!signalSent && shows(run, options.signalWhen)) {
      ::kill(child, *options.signal);
      signalSent = true;
    }
    if (!inputSent && shows(run, options.terminalWhen)) {
      [[maybe_unused]] const ssize_t ignored =
          ::write(master.fd, options.terminalInput.data(), options.terminalInput.size());
      inputSent = true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 && !run.timedOut) {
      ::kill(child, SIGKILL);
      run.timedOut = true;
    }
    // Reaping waits until both streams have ended, so output still in the pipes is collected
    // first. After a timeout SIGKILL is already on its way and waitpid may block; otherwise it
    // only looks, and the time limit stays in force.
    if (!outOpen && !errOpen) {
      // Both streams are closed: the child is ending (or closed them and runs on until the time limit).
      const pid_t done = ::waitpid(child, &status, run.timedOut ? 0 : WNOHANG);
      if (done == child) {
        reaped = true;
        break;
      }
      ::poll(nullptr, 0, 5);
      continue;
    }
    // The wait is kept between 1 and 50 ms: 20000 left gives 50, and -3 gives 1, since a negative
    // timeout would make poll wait without limit.
    pollfd watched[3];
    nfds_t count = 0;
    if (outOpen) watched[count++] = pollfd{outRead.fd, POLLIN, 0};
    if (errOpen) watched[count++] = pollfd{errRead.fd, POLLIN, 0};
    if (master.fd >= 0) watched[count++] = pollfd{master.fd, POLLIN, 0};
    ::poll(watched, count, static_cast<int>(std::clamp<long long>(left, 1, 50)));
    if (outOpen) outOpen = drain(outRead.fd, &run.out);
    if (errOpen) errOpen = drain(errRead.fd, &run.err);
    // Whatever the child writes to the terminal is not looked at, but it must not fill up and stop the child.
    if (master.fd >= 0 && !drain(master.fd, nullptr)) master.reset();
  }

  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  // The mode belongs to the terminal, not to a descriptor, so this one shows what the child left
  // behind.
  if (slave.fd >= 0) {
    termios mode{};
    if (::tcgetattr(slave.fd, &mode) == 0) run.terminalRestored = (mode.c_lflag & ICANON) && (mode.c_lflag & ECHO);
  }
  return run;
}

ScratchDirectory::ScratchDirectory(const std::string& label) {
  // mkdtemp replaces the six X in place, so `name` then holds the real path. On failure path_
  // stays empty, and the destructor removes nothing.
  std::string name = (std::filesystem::temp_directory_path() / ("orvanne-" + label + "-XXXXXX")).string();
  if (::mkdtemp(name.data()) != nullptr) path_ = name;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchDirectory::write(const std::string& name, const std::string& content) const {
  const std::filesystem::path target = path_ / name;
  std::filesystem::create_directories(target.parent_path());
  std::ofstream(target, std::ios::binary) << content;
  return target;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string ScratchDirectory::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// "orvanne: a\nb\n" gives {"b"}: the first line ends at 10 and is skipped, the second runs from 11
// to 12. A last line without a newline counts too, as its end is clamped to the size, and empty
// lines are kept.
std::vector<std::string> bareLines(const std::string& err) {
  std::vector<std::string> bare;
  size_t start = 0;
  while (start < err.size()) {
    const size_t end = std::min(err.find('\n', start), err.size());
    if (err.compare(start, 9, "orvanne: ") != 0) bare.push_back(err.substr(start, end - start));
    start = end + 1;
  }
  return bare;
}

}  // namespace e2e
