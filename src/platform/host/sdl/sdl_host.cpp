#include "platform/host/sdl/sdl_host.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/bios/mouse_driver.hpp"
#include "platform/host/audio_devices/program_notices.hpp"
#include "platform/host/audio_devices/sdl_audio.hpp"
#include "platform/host/sdl/sdl_window.hpp"
#include "platform/host/sdl/wayland_display_watch.hpp"
#include "platform/host/sdl/wayland_messages.hpp"
#include "platform/host/sdl/wayland_seat.hpp"
#include "platform/host/sdl/x11_display_watch.hpp"

namespace platform {

namespace {

// SDL's event queue is looked at no more often than this from the poll points, which a busy program passes
// many thousand times a second.
constexpr std::chrono::microseconds pumpInterval{1000};

bool invisibleDriver(const char* driver) {
  return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

bool isSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// Without a display server to reach and no video driver asked for, SDL's drivers would only fail one after
// another (Wayland's client library says so on standard error).
bool noDisplayServer() { return !isSet("SDL_VIDEODRIVER") && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY"); }

bool driverAskedFor(const char* driver) {
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return asked != nullptr && driver != nullptr && std::strstr(asked, driver) != nullptr;
}

// SDL tries its drivers in turn until one finds its display. Wayland's is left out where the client library
// has no way to a compositor, so its complaint about that never comes, and where the compositor offers no seat
// (wayland_seat.hpp). SDL_VIDEODRIVER, when set, decides, except that a seatless compositor is never tried.
// False, with the notice, when no driver is left to try.
bool chooseVideoDrivers(std::string& notice) {
  const bool asked = isSet("SDL_VIDEODRIVER");
  if (asked && !driverAskedFor("wayland")) return true;
  if (!waylandReachable(std::getenv("WAYLAND_SOCKET"), std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR"))) {
    if (!asked) SDL_SetHint(SDL_HINT_VIDEODRIVER, videoDriversButWayland(nullptr).c_str());
    return true;
  }
  if (waylandCompositorHasSeatOrIsAbsent()) return true;
  const std::string others = videoDriversButWayland(std::getenv("SDL_VIDEODRIVER"));
  if (others.empty()) {
    notice = "no display (the Wayland compositor offers no seat, which SDL needs): running without a window";
    return false;
  }
  // Over SDL_VIDEODRIVER too, which SDL would otherwise prefer to a hint.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, others.c_str(), SDL_HINT_OVERRIDE);
  return true;
}

// The display under the window gone, as the watches of X11 and Wayland see it.
std::optional<std::string> displayTrouble() {
  if (std::optional<std::string> trouble = x11DisplayTrouble()) return trouble;
  return waylandDisplayTrouble();
}

// A picture pixel as a pixel of the 640x480 screen the mouse driver counts in (the text screen's picture
// is 640x400).
PicturePoint toScreen(PicturePoint point, const WindowGeometry& geometry) {
  if (geometry.pictureWidth <= 0 || geometry.pictureHeight <= 0) return point;
  return {point.x * screenPictureWidth / geometry.pictureWidth,
          point.y * screenPictureHeight / geometry.pictureHeight};
}

PicturePoint fromScreen(int x, int y, const WindowGeometry& geometry) {
  return {x * geometry.pictureWidth / screenPictureWidth, y * geometry.pictureHeight / screenPictureHeight};
}

}  // namespace

std::unique_ptr<SdlHost> SdlHost::open(std::optional<uint32_t> scale, std::string& notice) {
  SDL_SetMainReady();
  // SIGINT and SIGTERM belong to the runner, which turns them into the close request itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  routeLibraryMessages();
  routeWaylandMessages();
  if (noDisplayServer()) {
    notice = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set): running without a window";
    return nullptr;
  }
  if (!chooseVideoDrivers(notice)) return nullptr;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    notice = std::string("no display (") + SDL_GetError() + "): running without a window";
    return nullptr;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (invisibleDriver(driver) && !driverAskedFor(driver)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    notice = "no display: running without a window";
    return nullptr;
  }
  std::unique_ptr<SdlHost> host(new SdlHost());
  std::string reason;
  host->window_ = SdlWindow::open(windowTitle, scale, reason);
  if (!host->window_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    notice = "the window cannot be opened (" + reason + "): running without a window";
    return nullptr;
  }
  host->frameInterval_ = std::chrono::nanoseconds(1'000'000'000 / host->window_->refreshRate());
  watchX11Display(host->window_->windowId());
  watchWaylandDisplay(host->window_->windowId());
  SDL_StartTextInput();
  return host;
}

SdlHost::~SdlHost() {
  if (mouse_ != nullptr) mouse_->setProgramMoveHook({});
  // A lost display is left alone: nothing more is asked of it.
  if (displayLost_) {
    static_cast<void>(window_.release());
    return;
  }
  window_.reset();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlHost::displayGone(Machine& machine) {
  if (displayLost_) return true;
  const std::optional<std::string> trouble = displayTrouble();
  if (!trouble) return false;
  // From here on the run goes on as a headless one would, and ends through the close request.
  displayLost_ = true;
  noticeToStandardError("the display is gone (" + *trouble + "): closing without the window");
  machine.requestClose();
  return true;
}

void SdlHost::attachMouse(MouseDriver& mouse) {
  mouse_ = &mouse;
  mouse.setProgramMoveHook([this](int16_t x, int16_t y) { pointerPlacedByProgram(x, y); });
}

bool SdlHost::pollInput(Machine& machine) {
  if (displayLost_) return false;
  const TimePoint now = std::chrono::steady_clock::now();
  if (now - lastPump_ < pumpInterval) return false;
  lastPump_ = now;
  const bool input = takeEvents(machine);
  if (audio_) audio_->maintain();
  presentIfDue(now);
  return displayGone(machine) || input;
}

void SdlHost::waitForInput(Machine& machine, Nanoseconds deadline) {
  for (;;) {
    const TimePoint now = std::chrono::steady_clock::now();
    const bool looked = presentIfDue(now);
    const Nanoseconds remaining = deadline - machine.clock().hostElapsed();
    if (remaining <= 0) return;
    if (displayGone(machine)) {
      std::this_thread::sleep_for(std::chrono::nanoseconds(remaining));
      return;
    }
    // A picture that may have changed too soon after the last one is looked at once its frame is due.
    const Nanoseconds untilFrame =
        std::chrono::duration_cast<std::chrono::nanoseconds>(lastPresent_ + frameInterval_ - now).count();
    const bool frameFirst = !looked && untilFrame > 0 && untilFrame < remaining;
    const Nanoseconds sleep = frameFirst ? untilFrame : remaining;
    const int milliseconds = static_cast<int>(sleep / 1'000'000);
    if (milliseconds == 0) {
      std::this_thread::sleep_for(std::chrono::nanoseconds(sleep));
    } else {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, milliseconds) != 0) {
        bool input = handle(machine, &event);
        input = takeEvents(machine) || input;
        lastPump_ = std::chrono::steady_clock::now();
        if (displayGone(machine) || input || machine.closeRequested()) return;
      }
    }
    if (!frameFirst) return;
  }
}

bool SdlHost::takeEvents(Machine& machine) {
  bool input = false;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) input = handle(machine, &event) || input;
  return input;
}

bool SdlHost::handle(Machine& machine, const void* raw) {
  const SDL_Event& event = *static_cast<const SDL_Event*>(raw);
  switch (event.type) {
    case SDL_QUIT:
      machine.requestClose();
      return true;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        machine.requestClose();
        return true;
      }
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        redrawWanted_ = true;
      }
      if (event.window.event == SDL_WINDOWEVENT_ENTER) pointerInside_ = true;
      if (event.window.event == SDL_WINDOWEVENT_LEAVE) pointerInside_ = false;
      return false;
    case SDL_KEYDOWN: {
      const std::optional<PcKey> key = keyboard_.keyPressed(event.key.keysym.scancode, event.key.keysym.mod);
      if (key && pushKey_) pushKey_(key->scanCode, key->character);
      return key.has_value();
    }
    case SDL_TEXTINPUT: {
      const std::vector<PcKey> keys = keyboard_.textTyped(event.text.text);
      if (pushKey_) {
        for (const PcKey& key : keys) pushKey_(key.scanCode, key.character);
      }
      return !keys.empty();
    }
    case SDL_MOUSEMOTION: {
      // Motion comes while the pointer is over the window, or outside it while a button held it captured.
      const WindowGeometry geometry = window_->geometry();
      pointerInside_ = event.motion.x >= 0 && event.motion.y >= 0 && event.motion.x < geometry.windowWidth &&
                       event.motion.y < geometry.windowHeight;
      if (mouse_ == nullptr) return false;
      pointerTo(event.motion.x, event.motion.y);
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (mouse_ == nullptr) return false;
      if (event.button.button != SDL_BUTTON_LEFT && event.button.button != SDL_BUTTON_RIGHT) return false;
      // The press happens where the pointer is: a move first if the driver has not seen it there.
      pointerTo(event.button.x, event.button.y);
      mouse_->hostButton(event.type == SDL_MOUSEBUTTONDOWN,
                         event.button.button == SDL_BUTTON_LEFT ? MouseButton::left : MouseButton::right);
      return true;
    }
    case SDL_AUDIODEVICEREMOVED:
      if (audio_) audio_->deviceRemoved(event.adevice.which);
      return false;
    case SDL_AUDIODEVICEADDED:
      if (audio_) audio_->deviceAdded(event.adevice.iscapture != 0);
      return false;
    default:
      return false;
  }
}

void SdlHost::pointerTo(int windowX, int windowY) {
  const WindowGeometry geometry = window_->geometry();
  const PicturePoint point = toScreen(windowToPicture(geometry, windowX, windowY), geometry);
  if (lastPointer_ && *lastPointer_ == point) return;
  lastPointer_ = point;
  mouse_->hostMotion(point.x, point.y);
}

void SdlHost::pointerPlacedByProgram(int16_t x, int16_t y) {
  // The driver is at (x, y) now; the host's pointer goes there too, but only while it is over the window:
  // a program never pulls the pointer away from another window.
  lastPointer_ = PicturePoint{x, y};
  if (displayLost_ || (!pointerInside_ && !window_->hasMouseFocus())) return;
  const PicturePoint pixel = fromScreen(x, y, window_->geometry());
  window_->movePointer(pixel.x, pixel.y);
}

bool SdlHost::presentIfDue(TimePoint now) {
  if (displayLost_) return true;
  if (!feed_.refresh || !feed_.picture) {
    if (redrawWanted_) window_->presentAgain();
    redrawWanted_ = false;
    return true;
  }
  if (now - lastPresent_ < frameInterval_) return false;
  if (feed_.refresh()) {
    window_->present(feed_.picture());
    ++framesPresented_;
    lastPresent_ = now;
    redrawWanted_ = false;
  } else if (redrawWanted_) {
    window_->presentAgain();
    lastPresent_ = now;
    redrawWanted_ = false;
  }
  return true;
}

void SdlHost::presentNow() {
  lastPresent_ = {};
  presentIfDue(std::chrono::steady_clock::now());
}

}  // namespace platform
