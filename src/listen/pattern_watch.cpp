/*
 * Collects inotify events without blocking and reports them as one reload once they have settled.
 */
#include "listen/pattern_watch.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace listening {

namespace {

constexpr auto settleTime = std::chrono::milliseconds(500);

}  // namespace

PatternWatch::PatternWatch(const std::string& directory, std::string& error)
    : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (fd_ < 0 || ::inotify_add_watch(fd_, directory.c_str(),
                                     IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB) < 0) {
    // The message is built before close(), which could overwrite errno.
    error = "cannot watch " + directory + " for new patterns: " + std::strerror(errno);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
}

PatternWatch::~PatternWatch() {
  if (fd_ >= 0) ::close(fd_);
}

bool PatternWatch::due() {
  if (fd_ < 0) return false;
  // What the events say is not looked at; the queue is only drained, until the non-blocking read
  // finds nothing.
  alignas(inotify_event) char buffer[4096];
  bool changed = false;
  while (::read(fd_, buffer, sizeof buffer) > 0) changed = true;
  const auto now = std::chrono::steady_clock::now();
  if (changed) {
    pending_ = true;
    // Seen at 0 and 300 ms, changes come due at 800 ms.
    dueAt_ = now + settleTime;
  }
  if (!pending_ || now < dueAt_) return false;
  pending_ = false;
  return true;
}

}  // namespace listening
