#include "platform/host/sdl/wayland_seat.hpp"

#include <wayland-client-protocol.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

void noteGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  if (std::strcmp(interface, wl_seat_interface.name) == 0) *static_cast<bool*>(data) = true;
}

void noteGlobalRemoved(void*, wl_registry*, uint32_t) {}

}  // namespace

bool waylandCompositorHasSeatOrIsAbsent() {
  // A socket handed over can be connected only once, and it is SDL's.
  if (std::getenv("WAYLAND_SOCKET") != nullptr) return true;
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return true;
  bool seat = false;
  const wl_registry_listener listener{noteGlobal, noteGlobalRemoved};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &listener, &seat);
  // One round trip: the compositor has announced all its globals by the time it answers.
  const bool answered = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return seat || !answered;
}

}  // namespace platform
