#pragma once
// The I/O port space. Devices install read and write handlers for a port range; a read that no device answers
// gives 0xFF (the floating ISA bus), a write that nobody takes is lost.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/machine/machine_time.hpp"

namespace platform {

struct PortHandlers {
  std::function<uint8_t(uint16_t port)> read;         // may be empty: reads give 0xFF
  std::function<void(uint16_t port, uint8_t value)> write;  // may be empty: writes are lost
};

struct PortAccess {
  bool isWrite = false;
  uint16_t port = 0;
  uint8_t value = 0;  // written, or read back
  Nanoseconds time = 0;
};

class PortBus {
 public:
  PortBus();
  // Claims ports first..last (inclusive) for one device. A range may not overlap one already claimed.
  void install(uint16_t first, uint16_t last, PortHandlers handlers);
  // Gives ports first..last back (a device that is removed, a card that is "pulled").
  void remove(uint16_t first, uint16_t last);
  bool isClaimed(uint16_t port) const { return owner_[port] != 0; }

  uint8_t read(uint16_t port, Nanoseconds time = 0);
  void write(uint16_t port, uint8_t value, Nanoseconds time = 0);

  // Every access is also handed to the tracer, when one is set (tests record what the program wrote).
  void setTracer(std::function<void(const PortAccess&)> tracer) { tracer_ = std::move(tracer); }

 private:
  std::vector<PortHandlers> devices_;  // index 0 is "nobody"
  std::array<uint16_t, 65536> owner_{};
  std::function<void(const PortAccess&)> tracer_;
};

}  // namespace platform
