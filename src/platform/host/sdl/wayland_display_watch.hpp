#pragma once
// The Wayland compositor under the window, watched. When the compositor goes (stopped, crashed, its socket
// closed), SDL's Wayland driver posts one quit event and from then on every call of the client library fails
// at once. The quit alone would end the run without a word; here the connection's error tells the windowed
// host that the display is gone, so it says so and leaves SDL's video alone, as for a lost X display
// (x11_display_watch.hpp).

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Remembers the window's connection when the window (SDL's window id) is on a Wayland compositor; does nothing
// otherwise.
void watchWaylandDisplay(uint32_t windowId);

// What went wrong with the connection, as a notice's words; nothing while it lasts.
std::optional<std::string> waylandDisplayTrouble();

}  // namespace platform
