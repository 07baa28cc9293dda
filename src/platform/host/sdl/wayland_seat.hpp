#pragma once
// SDL's Wayland driver (SDL 2.26) crashes as it starts on a compositor that offers no seat (no keyboard or
// pointer: a compositor run headless, a kiosk without input devices), and the process would end with status
// 139, which a script takes for a pattern heard. The host asks the compositor itself first.

namespace platform {

// Connects to the compositor the client library finds (WAYLAND_DISPLAY, WAYLAND_SOCKET, XDG_RUNTIME_DIR) and
// looks through its globals for a seat. True also when no compositor answers (SDL's driver then fails in
// order, without a crash) and when the compositor's socket was handed over in WAYLAND_SOCKET (it is SDL's).
bool waylandCompositorHasSeatOrIsAbsent();

}  // namespace platform
