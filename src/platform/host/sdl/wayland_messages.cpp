#include "platform/host/sdl/wayland_messages.hpp"

#include <SDL.h>
#include <wayland-client-core.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/host/audio_devices/program_notices.hpp"

namespace platform {

namespace {

void sayThroughNotices(const char* format, va_list arguments) {
  char text[512];
  const int length = std::vsnprintf(text, sizeof text, format, arguments);
  if (length < 0) return;
  std::string message = std::string("Wayland: ") + text;
  while (!message.empty() && message.back() == '\n') message.pop_back();
  noticeToStandardError(message);
}

bool absolute(const char* path) { return path != nullptr && path[0] == '/'; }

}  // namespace

// SDL loads the same library by name when it tries its Wayland driver, and finds this one with the handler set.
void routeWaylandMessages() { wl_log_set_handler_client(sayThroughNotices); }

bool waylandReachable(const char* socket, const char* display, const char* runtimeDirectory) {
  return socket != nullptr || absolute(display) || absolute(runtimeDirectory);
}

std::string videoDriversButWayland() {
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* driver = SDL_GetVideoDriver(i);
    if (driver == nullptr || std::strcmp(driver, "wayland") == 0) continue;
    if (!list.empty()) list += ',';
    list += driver;
  }
  return list;
}

}  // namespace platform
