#pragma once
// The X display under the window, watched. Xlib's own handlers end the process with status 1 when the X server
// refuses a request (the window destroyed by another client: BadWindow from the input extension) or when the
// connection goes (the server killed, the client killed): a status that scripts read as a pattern heard. Here
// both are only remembered; the windowed host looks after each SDL call and turns the trouble into the close
// request, and the run ends in order without the window. After a lost connection Xlib marks the display dead
// and returns from every later call without waiting.
//
// The handlers run on the machine's thread, inside an SDL call (SDL's X11 driver shares this process's Xlib),
// so they need no locking. A Wayland compositor is watched by wayland_display_watch.hpp.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Installs the handlers when the window (SDL's window id) is on an X display; does nothing otherwise.
void watchX11Display(uint32_t windowId);

// What went wrong with the X display since the handlers were installed, as a notice's words; nothing while all
// is well. It stays set.
std::optional<std::string> x11DisplayTrouble();

}  // namespace platform
