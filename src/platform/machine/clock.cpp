/*
 * Keeps machine time and a queue of actions sorted by due time, then by id, so that events due
 * together run in scheduling order. dueTimes_ gives the time for an id, from which cancel rebuilds
 * the queue's key; both containers must change together.
 */
#include "platform/machine/clock.hpp"

#include <chrono>

namespace platform {

namespace {
Nanoseconds steadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

// hostOrigin_ is read through hostMonotonic_, which must therefore stay declared before it.
Clock::Clock(ClockMode mode, HostMonotonic hostMonotonic)
    : mode_(mode), hostMonotonic_(hostMonotonic ? std::move(hostMonotonic) : HostMonotonic(steadyNow)),
      hostOrigin_(hostMonotonic_()) {}

Nanoseconds Clock::hostElapsed() const { return hostMonotonic_() - hostOrigin_; }

Clock::EventId Clock::scheduleAt(Nanoseconds when, Action action) {
  // At time 500, an event asked for 300 is queued at 500, behind those already waiting there.
  if (when < now_) when = now_;
  const EventId id = nextId_++;
  queue_.emplace(Key{when, id}, std::move(action));
  dueTimes_.emplace(id, when);
  return id;
}

void Clock::cancel(EventId id) {
  const auto due = dueTimes_.find(id);
  if (due == dueTimes_.end()) return;
  queue_.erase(Key{due->second, id});
  dueTimes_.erase(due);
}

std::optional<Nanoseconds> Clock::nextDue() const {
  if (queue_.empty()) return std::nullopt;
  return queue_.begin()->first.first;
}

bool Clock::runNext(Nanoseconds limit) {
  if (queue_.empty() || queue_.begin()->first.first > limit) return false;
  auto node = queue_.extract(queue_.begin());
  dueTimes_.erase(node.key().second);
  advanceTo(node.key().first);
  // The action may schedule or cancel other events; it is already out of the queue.
  node.mapped()();
  return true;
}

void Clock::advanceTo(Nanoseconds t) {
  if (t > now_) now_ = t;
}

}  // namespace platform
