#include "platform/host/sdl/wayland_display_watch.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <wayland-client-core.h>

#include <cstring>

namespace platform {

namespace {

wl_display* watched = nullptr;

}  // namespace

void watchWaylandDisplay(uint32_t windowId) {
  SDL_Window* window = SDL_GetWindowFromID(windowId);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND) {
    return;
  }
  watched = info.info.wl.display;
}

std::optional<std::string> waylandDisplayTrouble() {
  if (watched == nullptr) return std::nullopt;
  // Set by the library once the connection failed (EPIPE or a read of nothing when the compositor went,
  // EPROTO when it ended the connection over a protocol error); it stays set.
  const int error = wl_display_get_error(watched);
  if (error == 0) return std::nullopt;
  return std::string("the connection to the Wayland compositor was lost: ") + std::strerror(error);
}

}  // namespace platform
