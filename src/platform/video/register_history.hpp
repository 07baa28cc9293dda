#pragma once
// A display register whose value the CRT controller takes at fixed moments of the frame (the start address at
// the start of the vertical retrace), so that the picture on screen depends on the value it held then, not on
// the value it holds now. Keeps the writes of the last few frames with their machine times.

#include <cstdint>
#include <deque>
#include <utility>

#include "platform/machine/machine_time.hpp"

namespace platform {

class RegisterHistory {
 public:
  explicit RegisterHistory(uint16_t initial = 0) : base_(initial) {}

  uint16_t current() const { return writes_.empty() ? base_ : writes_.back().second; }
  // The value the register held at machine time t (a write at exactly t counts).
  uint16_t valueAt(Nanoseconds t) const;
  // Records a write at time t (not before the last one). `oldestQuery` is the earliest time that valueAt may
  // still be asked about; older writes are folded into the value they leave behind.
  void write(Nanoseconds t, uint16_t value, Nanoseconds oldestQuery);
  // A value that holds from the beginning of time (the registers as the machine is switched on).
  void reset(uint16_t value);

 private:
  uint16_t base_;
  std::deque<std::pair<Nanoseconds, uint16_t>> writes_;
};

}  // namespace platform
