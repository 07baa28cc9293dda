/*
 * Routes each port access through a per-port owner table to its device's handlers; slot 0 holds
 * empty handlers, so unclaimed ports take the same path.
 */
#include "platform/machine/port_bus.hpp"

#include <cassert>
#include <utility>

namespace platform {

PortBus::PortBus() : devices_(1) {}

void PortBus::install(uint16_t first, uint16_t last, PortHandlers handlers) {
  assert(first <= last);
  devices_.push_back(std::move(handlers));
  const auto index = static_cast<uint16_t>(devices_.size() - 1);
  // The counter is wider than a port: with last at 0xFFFF a 16-bit one would wrap to 0 and never
  // end.
  for (uint32_t port = first; port <= last; ++port) {
    assert(owner_[port] == 0 && "port range already claimed");
    owner_[port] = index;
  }
}

void PortBus::remove(uint16_t first, uint16_t last) {
  for (uint32_t port = first; port <= last; ++port) owner_[port] = 0;
}

uint8_t PortBus::read(uint16_t port, Nanoseconds time) {
  const PortHandlers& device = devices_[owner_[port]];
  const uint8_t value = device.read ? device.read(port) : 0xFF;
  if (tracer_) tracer_(PortAccess{false, port, value, time});
  return value;
}

void PortBus::write(uint16_t port, uint8_t value, Nanoseconds time) {
  // Traced before the device acts, whereas a read is traced afterwards because its value must be
  // known first.
  if (tracer_) tracer_(PortAccess{true, port, value, time});
  const PortHandlers& device = devices_[owner_[port]];
  if (device.write) device.write(port, value);
}

}  // namespace platform
