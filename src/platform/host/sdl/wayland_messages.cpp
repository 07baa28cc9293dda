/*
 * Sends the Wayland client library's log to the program's notices and helps decide whether SDL
 * should try its Wayland driver. The reachability test and the driver list work on the strings
 * passed in and keep no state.
 */
#include "platform/host/sdl/wayland_messages.hpp"

#include <SDL.h>
#include <wayland-client-core.h>

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/host/audio_devices/program_notices.hpp"

namespace platform {

namespace {

void sayThroughNotices(const char* format, va_list arguments) {
  char text[512];
  // A message longer than 511 characters is cut to fit; only a formatting error drops it.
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

std::string videoDriversButWayland(const char* asked) {
  std::vector<std::string> drivers;
  if (asked != nullptr && *asked != '\0') {
    std::string_view rest = asked;
    while (!rest.empty()) {
      // Without a further comma the rest of the string is the last name, and the same limit below
      // keeps remove_prefix within it.
      const size_t comma = std::min(rest.find(','), rest.size());
      drivers.emplace_back(rest.substr(0, comma));
      rest.remove_prefix(std::min(comma + 1, rest.size()));
    }
  } else {
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
      if (const char* driver = SDL_GetVideoDriver(i)) drivers.emplace_back(driver);
    }
  }
  std::string list;
  for (const std::string& driver : drivers) {
    // Empty names are skipped and case is ignored: "x11,Wayland,,KMSDRM" becomes "x11,KMSDRM".
    if (driver.empty() || SDL_strcasecmp(driver.c_str(), "wayland") == 0) continue;
    if (!list.empty()) list += ',';
    list += driver;
  }
  return list;
}

}  // namespace platform
