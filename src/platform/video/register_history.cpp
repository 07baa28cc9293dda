/*
 * Answers lookups at past times from a base value plus the later writes in time order.
 */
#include "platform/video/register_history.hpp"

namespace platform {

uint16_t RegisterHistory::valueAt(Nanoseconds t) const {
  uint16_t value = base_;
  for (const auto& [when, written] : writes_) {
    if (when > t) break;
    value = written;
  }
  return value;
}

void RegisterHistory::write(Nanoseconds t, uint16_t value, Nanoseconds oldestQuery) {
  // With writes at 10, 20 and 30 and oldestQuery 20, base_ ends as the value from 20 and only 30
  // stays queued.
  while (!writes_.empty() && writes_.front().first <= oldestQuery) {
    base_ = writes_.front().second;
    writes_.pop_front();
  }
  writes_.emplace_back(t, value);
}

void RegisterHistory::reset(uint16_t value) {
  writes_.clear();
  base_ = value;
}

}  // namespace platform
