#pragma once
// Wayland's client library writes its complaints to standard error bare ("error: XDG_RUNTIME_DIR is invalid
// or not set in the environment."), also when SDL only looks whether a compositor is there, before it tries
// the next video driver. Here its log goes through the program's notices, and SDL is kept from looking for a
// compositor where the library could not reach one.

#include <string>

namespace platform {

// The library's log to noticeToStandardError, each line after "Wayland: ". Call before SDL starts its video.
void routeWaylandMessages();

// Whether the library has a way to a compositor at all, as it finds one: a socket handed over in
// WAYLAND_SOCKET, an absolute path in WAYLAND_DISPLAY, or a runtime directory (an absolute XDG_RUNTIME_DIR)
// for the socket's name. The arguments are those variables' values, null when unset.
bool waylandReachable(const char* socket, const char* display, const char* runtimeDirectory);

// The drivers of `asked` (a list as SDL_VIDEODRIVER takes it, "x11,KMSDRM,..."), or with none asked all of
// SDL's in its own order, Wayland's left out; empty when none is left.
std::string videoDriversButWayland(const char* asked);

}  // namespace platform
