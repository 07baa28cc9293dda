#include "platform/host/sdl/x11_display_watch.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>

#include <cstdio>

namespace platform {

namespace {

// The first trouble's words; later ones add nothing the user needs.
char troubleText[256] = "";
bool troubled = false;

void remember(const char* words) {
  if (troubled) return;
  std::snprintf(troubleText, sizeof troubleText, "%s", words);
  troubled = true;
}

// Xlib lets an error handler read the error's text but make no request; its return value is ignored.
int onRefusedRequest(Display* display, XErrorEvent* error) {
  if (!troubled) {
    char name[128] = "";
    XGetErrorText(display, error->error_code, name, sizeof name);
    std::snprintf(troubleText, sizeof troubleText, "the X server refused a request of the window (%s, request %u)",
                  name, static_cast<unsigned>(error->request_code));
    troubled = true;
  }
  return 0;
}

int onConnectionLost(Display*) {
  remember("the connection to the X server was lost");
  return 0;
}

// Called where Xlib would exit; returning keeps the process, and Xlib treats the display as dead from now on.
void onConnectionLostExit(Display*, void*) { remember("the connection to the X server was lost"); }

}  // namespace

void watchX11Display(uint32_t windowId) {
  SDL_Window* window = SDL_GetWindowFromID(windowId);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  // SDL's own handler passes refusals on to Xlib's default, which exits; this one takes its place.
  XSetErrorHandler(onRefusedRequest);
  XSetIOErrorHandler(onConnectionLost);
  XSetIOErrorExitHandler(info.info.x11.display, onConnectionLostExit, nullptr);
}

std::optional<std::string> x11DisplayTrouble() {
  if (!troubled) return std::nullopt;
  return std::string(troubleText);
}

}  // namespace platform
