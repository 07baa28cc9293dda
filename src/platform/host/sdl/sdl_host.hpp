#pragma once
// The windowed host: the machine's link to a person at a desktop. At every poll point it takes SDL's events
// into the machine (keys into the BIOS's keyboard buffer, the pointer into the mouse driver, the window's
// close into a close request, audio device changes to the audio devices) and, at most at the display's
// frame rate, shows the picture when it changed. In the waits of the real clock it sleeps in SDL's event
// wait, so a key or a click wakes the machine at once. A display that goes (x11_display_watch.hpp,
// wayland_display_watch.hpp) is a close request too; from then on the host leaves SDL's video alone and the
// run ends as a headless one would.
//
// All SDL calls run on the machine's thread; presenting never waits for the display's retrace, so it never
// holds the program up for as long as a frame.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/host/pc_keys.hpp"
#include "platform/host/sdl/host_picture.hpp"
#include "platform/host/sdl/picture_fit.hpp"
#include "platform/host/sdl/sdl_keyboard.hpp"
#include "platform/machine/machine.hpp"

namespace platform {

class MouseDriver;
class SdlAudio;
class SdlWindow;

constexpr const char* windowTitle = "Orvanne v6.1";

// Where the picture comes from.
struct PictureFeed {
  // Brings the picture up to date; returns whether it differs from the one last shown.
  std::function<bool()> refresh;
  // The picture as it stands.
  std::function<HostPicture()> picture;
};

class SdlHost final : public HostLink {
 public:
  // Starts SDL's video and opens the window. Nothing, with a notice for standard error, when there is no
  // display to open it on (the run goes on headless): neither DISPLAY nor WAYLAND_DISPLAY set and no
  // SDL_VIDEODRIVER asked for, or SDL finds none. SDL's offscreen and dummy drivers count as no display
  // unless SDL_VIDEODRIVER asks for them by name (as the tests do).
  static std::unique_ptr<SdlHost> open(std::optional<uint32_t> scale, std::string& notice);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  void setPictureFeed(PictureFeed feed) { feed_ = std::move(feed); }
  // Where keys go: the BIOS's store (Bios::pushKey).
  void setKeyTarget(std::function<bool(uint8_t scanCode, uint8_t character)> pushKey) { pushKey_ = std::move(pushKey); }
  // The mouse driver gets the pointer's motion and buttons; when the program moves the pointer, the host's
  // pointer follows while it is over the window.
  void attachMouse(MouseDriver& mouse);
  void attachAudio(std::shared_ptr<SdlAudio> audio) { audio_ = std::move(audio); }

  bool pollInput(Machine& machine) override;
  void waitForInput(Machine& machine, Nanoseconds deadline) override;
  // A person at the window may always type or click, and sees the screen, while the display lasts.
  bool inputCanCome() const override { return !displayLost_; }
  bool showsScreen() const override { return !displayLost_; }

  // Shows the picture now if it changed, whatever the frame rate (the end of a run, tests).
  void presentNow();
  uint64_t framesPresented() const { return framesPresented_; }
  SdlWindow& window() { return *window_; }

 private:
  using TimePoint = std::chrono::steady_clock::time_point;
  SdlHost() = default;
  // One event; returns whether it was input for the machine.
  bool handle(Machine& machine, const void* event);
  bool takeEvents(Machine& machine);
  // Shows the picture if it changed and its frame is due; returns whether it looked (false: not due yet).
  bool presentIfDue(TimePoint now);
  void pointerTo(int windowX, int windowY);
  // Whether the display under the window is gone (the X11 and Wayland watches); the first time it is found
  // gone, the notice and the close request.
  bool displayGone(Machine& machine);
  void pointerPlacedByProgram(int16_t x, int16_t y);

  std::unique_ptr<SdlWindow> window_;
  PictureFeed feed_;
  std::function<bool(uint8_t, uint8_t)> pushKey_;
  MouseDriver* mouse_ = nullptr;
  std::shared_ptr<SdlAudio> audio_;
  SdlKeyboard keyboard_;
  std::optional<PicturePoint> lastPointer_;  // in 640x480 screen pixels, as last reported to the driver
  std::chrono::nanoseconds frameInterval_{16'666'667};
  TimePoint lastPresent_{};
  TimePoint lastPump_{};
  bool pointerInside_ = false;  // the host's pointer is over the window, as its last motion said
  bool redrawWanted_ = false;
  bool displayLost_ = false;
  uint64_t framesPresented_ = 0;
};

}  // namespace platform
