#pragma once
// The machine's one clock with its time-ordered event queue. Device delays and periodic work (a sample half
// completing, a BIOS tick, the vertical retrace, a scripted key) are events scheduled on it.
//
// Two time models share the queue. Real: machine time follows the host's monotonic clock. Virtual: machine
// time stands still while the program computes and moves only when the machine waits (to the next due event)
// or spends bus cycles; runs are deterministic and as fast as the program lets them be.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/machine/machine_time.hpp"

namespace platform {

enum class ClockMode : uint8_t { real, virtualTime };

class Clock {
 public:
  using Action = std::function<void()>;
  using EventId = uint64_t;
  using HostMonotonic = std::function<Nanoseconds()>;

  // hostMonotonic gives the host's monotonic time in nanoseconds (any origin); the default reads
  // std::chrono::steady_clock. Tests pass their own to control real time.
  explicit Clock(ClockMode mode, HostMonotonic hostMonotonic = {});

  ClockMode mode() const { return mode_; }
  Nanoseconds now() const { return now_; }

  // Real time since the clock was made, or since startHostTime, in both modes (the precise timer measures
  // computing time with it).
  Nanoseconds hostElapsed() const;
  // Real time counts from now. The host calls it once, as the program starts: what the host did before (the
  // audio system, the window, which may take seconds on a crowded machine) is no machine time, so the card
  // does not start by reading seconds of input that no device could have delivered yet.
  void startHostTime() { hostOrigin_ = hostMonotonic_(); }

  // Schedules an action at an absolute machine time (a time already past means "as soon as possible").
  // Events due at the same time run in the order they were scheduled.
  EventId scheduleAt(Nanoseconds when, Action action);
  EventId scheduleAfter(Nanoseconds delay, Action action) { return scheduleAt(now_ + delay, std::move(action)); }
  // Removes an event that has not run yet; a stale or unknown id is ignored.
  void cancel(EventId id);

  std::optional<Nanoseconds> nextDue() const;
  // Runs the earliest event due at or before `limit`, first moving now() to its time (never backwards).
  // Returns false when no event is due by then.
  bool runNext(Nanoseconds limit);
  // Moves machine time forward to t without running anything; an earlier t is ignored.
  void advanceTo(Nanoseconds t);

 private:
  using Key = std::pair<Nanoseconds, EventId>;
  ClockMode mode_;
  HostMonotonic hostMonotonic_;
  Nanoseconds hostOrigin_;
  Nanoseconds now_ = 0;
  EventId nextId_ = 1;
  std::map<Key, Action> queue_;
  std::unordered_map<EventId, Nanoseconds> dueTimes_;
};

}  // namespace platform
