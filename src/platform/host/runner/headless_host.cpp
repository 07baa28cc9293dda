#include "platform/host/runner/headless_host.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/host/runner/close_signals.hpp"
#include "platform/pc/pc.hpp"

namespace platform {

HeadlessHost::HeadlessHost(Pc& pc, int terminal) : pc_(pc), terminal_(terminal) {}

bool HeadlessHost::pollInput(Machine& machine) {
  if (terminal_ < 0) return false;
  const Nanoseconds now = machine.clock().hostElapsed();
  char bytes[256];
  for (;;) {
    // The terminal is in raw mode with VMIN 0: a read never waits and gives 0 when nothing is there.
    const ssize_t got = ::read(terminal_, bytes, sizeof bytes);
    if (got > 0) {
      decoder_.feed(std::string_view(bytes, static_cast<size_t>(got)), now);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    break;
  }
  decoder_.settle(now);
  const std::vector<PcKey> keys = decoder_.take();
  for (const PcKey& key : keys) pc_.bios().pushKey(key.scanCode, key.character);
  return !keys.empty();
}

void HeadlessHost::waitForInput(Machine& machine, Nanoseconds deadline) {
  if (const std::optional<Nanoseconds> settle = decoder_.settleDeadline()) deadline = std::min(deadline, *settle);
  const Nanoseconds remaining = deadline - machine.clock().hostElapsed();
  if (remaining <= 0) return;

  pollfd watched[2];
  nfds_t count = 0;
  if (terminal_ >= 0) watched[count++] = pollfd{terminal_, POLLIN, 0};
  if (const int wake = closeSignalWakeDescriptor(); wake >= 0) watched[count++] = pollfd{wake, POLLIN, 0};
  const timespec timeout{static_cast<time_t>(remaining / nanosecondsPerSecond),
                         static_cast<long>(remaining % nanosecondsPerSecond)};
  // A signal (EINTR) or input ends the sleep early; the machine's next poll point looks at both.
  ::ppoll(watched, count, &timeout, nullptr);
  if (terminal_ >= 0 && (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 &&
      (watched[0].revents & POLLIN) == 0) {
    // The terminal is gone: no more keys from it, and no more waking for it.
    terminal_ = -1;
  }
}

}  // namespace platform
