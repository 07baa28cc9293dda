/*
 * Runs a child process whose standard streams are files, so a test can look at its output at any
 * moment by reading them again. The waits poll those files or the process state. What ties the
 * methods together is status_: it is set once the child has been reaped, and from then on its pid
 * is neither signalled nor waited for, as the system may have given the number to another process.
 */
#include "listen/support/background_process.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <sstream>

namespace listening::testing {

namespace {

// A file that does not exist yet reads as an empty string, so polling may begin before the child
// has created its output files.
std::string readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::atomic<int> processCounter{0};

}  // namespace

std::size_t occurrences(const std::string& haystack, const std::string& text) {
  std::size_t count = 0;
  // Goes on after the end of each match, so matches do not overlap: "aa" is found twice in "aaaa".
  // An empty text must not be passed, since the search would never advance.
  for (std::size_t at = haystack.find(text); at != std::string::npos; at = haystack.find(text, at + text.size())) {
    ++count;
  }
  return count;
}

BackgroundProcess::BackgroundProcess(std::vector<std::string> argv, const std::filesystem::path& directory,
                                     std::vector<std::pair<std::string, std::string>> environment, std::string input) {
  // The counter keeps the files of several runs in one directory apart: openssl started first and
  // again second gets .openssl-1.out and .openssl-2.out.
  const std::string label = std::filesystem::path(argv[0]).filename().string() + "-" + std::to_string(++processCounter);
  outPath_ = directory / ("." + label + ".out");
  errPath_ = directory / ("." + label + ".err");
  const std::filesystem::path inPath = directory / ("." + label + ".in");
  // The temporary stream is closed at the end of this statement, so the input is in the file
  // before the fork. With no input the child meets the end of file at once.
  std::ofstream(inPath, std::ios::binary) << input;
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    // A process group of its own, so that what it starts goes with it.
    ::setpgid(0, 0);
    // Opened before chdir, so that a relative `directory` still resolves from the test's own. A
    // relative program path, by contrast, is resolved after it. Any failure up to exec ends the
    // child with 127, the shell's status for a command it cannot find.
    const int in = ::open(inPath.c_str(), O_RDONLY);
    const int out = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::chdir(directory.c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    ::execvp(pointers[0], pointers.data());
    ::_exit(127);
  }
}

BackgroundProcess::~BackgroundProcess() {
  // The group is killed first, then the pid alone, in case the child has not yet reached setpgid.
  // The waitpid afterwards keeps it from staying a zombie.
  if (!status_ && pid_ > 0) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::string BackgroundProcess::out() const { return readWhole(outPath_); }
std::string BackgroundProcess::err() const { return readWhole(errPath_); }

bool BackgroundProcess::waitForOut(const std::string& text, std::chrono::milliseconds timeout,
                                   std::size_t count) const {
  // Counts from the start of the output on each poll, so text already there satisfies the wait at
  // once. To wait for a second occurrence, pass a count of 2.
  return eventually([&] { return occurrences(out(), text) >= count; }, timeout);
}

bool BackgroundProcess::waitForErr(const std::string& text, std::chrono::milliseconds timeout,
                                   std::size_t count) const {
  return eventually([&] { return occurrences(err(), text) >= count; }, timeout);
}

void BackgroundProcess::signal(int number) const {
  // Reaches the process alone, not its group. The check on pid_ matters after a failed fork: kill
  // with -1 would signal every process the test may signal.
  if (!status_ && pid_ > 0) ::kill(pid_, number);
}

bool BackgroundProcess::running() {
  if (status_ || pid_ <= 0) return false;
  int status = 0;
  // With WNOHANG this returns 0 while the child lives. Once it has ended, the call reaps it, which
  // works only once, so the status is kept: exit 3 gives 3, SIGTERM gives 128 + 15 = 143.
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

std::optional<int> BackgroundProcess::wait(std::chrono::milliseconds timeout) {
  if (eventually([&] { return !running(); }, timeout)) return status_;
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  // Recorded so that the destructor and signal() leave the reaped pid alone; the caller still gets
  // nothing, which tells a timeout from an exit.
  status_ = 128 + SIGKILL;
  return std::nullopt;
}

double cpuSeconds(pid_t pid) {
  // Read with the system's calls: the process may end between the open and the read, which a stream reports by
  // throwing (and an exception out of a test's helper thread ends the test without stopping its processes).
  const int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY);
  if (fd < 0) return 0.0;
  char buffer[1024];
  const ssize_t length = ::read(fd, buffer, sizeof buffer - 1);
  ::close(fd);
  if (length <= 0) return 0.0;
  const std::string text(buffer, static_cast<std::size_t>(length));
  // The last parenthesis, because the command's name may contain some itself. Two characters on,
  // past the blank, field 3 begins.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0.0;
  // The fields after the command's name, which may hold blanks: state is field 3, utime 14, stime 15.
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::strtod(field.c_str(), nullptr);
  }
  // The fields count clock ticks: at 100 a second, utime 150 and stime 50 make 2.0 seconds.
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

int freeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname then reads back. The socket is
  // closed before returning so that the caller's program can bind the port, which is not reserved
  // in the meantime.
  address.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace listening::testing
