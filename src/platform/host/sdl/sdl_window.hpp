#pragma once
// The program's window: the composed picture at a whole scale, centred, nearest neighbour, on black; the
// host's own cursor hidden over it (the mouse driver's pointer is part of the picture).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/sdl/host_picture.hpp"
#include "platform/host/sdl/picture_fit.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace platform {

// The screen the program draws on; the window is made for it.
constexpr int screenPictureWidth = 640;
constexpr int screenPictureHeight = 480;

class SdlWindow {
 public:
  // SDL's video must be started. `scale`: the window's scale (none: the largest whole one that fits the
  // display). Nothing, with SDL's reason, when no window can be made.
  static std::unique_ptr<SdlWindow> open(const std::string& title, std::optional<uint32_t> scale,
                                         std::string& reason);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Shows a picture (it is copied: the caller may change it right after).
  void present(const HostPicture& picture);
  // Shows the last picture again, after the window was resized or uncovered.
  void presentAgain();

  // The window and its picture as the pointer sees them (640x480 until a picture was shown).
  WindowGeometry geometry() const;
  uint32_t windowId() const;
  bool hasMouseFocus() const;
  // Puts the host's pointer over the picture pixel.
  void movePointer(int pictureX, int pictureY);
  // The display's frame rate (60 when the display does not say).
  int refreshRate() const;
  int scale() const { return scale_; }

  // What the window shows, as 0xAARRGGBB host pixels, drawn again from the last picture; for tests.
  std::vector<uint32_t> readPixels(int& width, int& height);

 private:
  SdlWindow() = default;
  void draw();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  int scale_ = 1;
  std::vector<uint32_t> hostPixels_;  // the last picture in host colours
};

}  // namespace platform
