/*
 * Turns palette-indexed pictures into a scaled image in an SDL window. present() translates the
 * pixels into hostPixels_ and uploads them to a streaming texture; draw() then clears to black and
 * copies the texture into the rectangle that geometry() works out. The texture holds the last
 * picture, so presentAgain() and readPixels() need no picture of their own. While it is null,
 * draw() leaves the output black and geometry() assumes the 640x480 screen.
 */
#include "platform/host/sdl/sdl_window.hpp"

#include <SDL.h>

#include <algorithm>

namespace platform {

namespace {

// Room for the window's title bar and frame, which the display's usable area does not leave out.
constexpr int decorationAllowance = 32;

// Without a window the first display is measured, and a display that cannot be measured gives
// scale 1. A usable area of 1920x1040 counts as 1920x1008 here.
int fittingScale(SDL_Window* window) {
  SDL_Rect usable{};
  const int display = window != nullptr ? SDL_GetWindowDisplayIndex(window) : 0;
  if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) != 0) return 1;
  return largestWholeScale(usable.w, usable.h - decorationAllowance, screenPictureWidth, screenPictureHeight);
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::open(const std::string& title, std::optional<uint32_t> scale,
                                           std::string& reason) {
  // Owned from the start, so each early return below also destroys what was already created.
  std::unique_ptr<SdlWindow> made(new SdlWindow());
  // A requested scale of 0 becomes 1 and 40 becomes 16; scale 2 opens a 1280x960 window.
  made->scale_ = scale ? static_cast<int>(std::clamp<uint32_t>(*scale, 1, 16)) : fittingScale(nullptr);
  made->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   screenPictureWidth * made->scale_, screenPictureHeight * made->scale_,
                                   SDL_WINDOW_RESIZABLE);
  if (made->window_ == nullptr) {
    reason = SDL_GetError();
    return nullptr;
  }
  // Whole scales and nearest neighbour: the pixels stay sharp squares.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // No waiting for the display's retrace in the present: the program's loops must not stall on it.
  made->renderer_ = SDL_CreateRenderer(made->window_, -1, SDL_RENDERER_ACCELERATED);
  if (made->renderer_ == nullptr) made->renderer_ = SDL_CreateRenderer(made->window_, -1, SDL_RENDERER_SOFTWARE);
  if (made->renderer_ == nullptr) {
    // Copied before the return, because destroying the window could replace SDL's error text.
    reason = SDL_GetError();
    return nullptr;
  }
  SDL_ShowCursor(SDL_DISABLE);
  SDL_SetRenderDrawColor(made->renderer_, 0, 0, 0, 255);
  SDL_RenderClear(made->renderer_);
  SDL_RenderPresent(made->renderer_);
  return made;
}

SdlWindow::~SdlWindow() {
  // The texture belongs to the renderer and the renderer to the window, so they go in reverse
  // order of creation. The pointers may be null when open() gave up halfway.
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

void SdlWindow::present(const HostPicture& picture) {
  const int width = picture.width;
  const int height = picture.height;
  // The pixel loop below trusts the dimensions, so a picture with too few pixels is dropped here;
  // the cast makes the product size_t rather than int.
  if (width <= 0 || height <= 0 || picture.pixels.size() < static_cast<size_t>(width) * height) return;
  // The texture is reused until the picture's size changes. If creating a new one fails, the null
  // pointer makes the next call try again.
  if (texture_ == nullptr || width != textureWidth_ || height != textureHeight_) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (texture_ == nullptr) return;
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    textureWidth_ = width;
    textureHeight_ = height;
  }
  // The palette once as host colours, then one look-up a pixel.
  uint32_t colours[256];
  for (size_t i = 0; i < 256; ++i) {
    // A palette shorter than 256 entries is filled up with default colours, so the table has no
    // unset entry.
    const Rgb c = i < picture.palette.size() ? picture.palette[i] : Rgb{};
    // Red 12h, green 34h and blue 56h give 0xFF123456, the layout of the texture's ARGB8888
    // format.
    colours[i] = 0xFF000000u | (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
  }
  hostPixels_.resize(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < hostPixels_.size(); ++i) hostPixels_[i] = colours[picture.pixels[i]];
  // The pitch is in bytes: a 640-pixel row takes 2560.
  SDL_UpdateTexture(texture_, nullptr, hostPixels_.data(), width * static_cast<int>(sizeof(uint32_t)));
  draw();
  SDL_RenderPresent(renderer_);
}

void SdlWindow::presentAgain() {
  draw();
  SDL_RenderPresent(renderer_);
}

void SdlWindow::draw() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (texture_ == nullptr) return;
  const PictureRect rect = geometry().rect;
  const SDL_Rect target{rect.x, rect.y, rect.width, rect.height};
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
}

WindowGeometry SdlWindow::geometry() const {
  int windowWidth = 0;
  int windowHeight = 0;
  int drawableWidth = 0;
  int drawableHeight = 0;
  SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
  // Window units and output pixels can differ on high-density displays, so both sizes are passed
  // on; if the output size is unavailable they are taken as equal.
  if (SDL_GetRendererOutputSize(renderer_, &drawableWidth, &drawableHeight) != 0) {
    drawableWidth = windowWidth;
    drawableHeight = windowHeight;
  }
  const int pictureWidth = texture_ != nullptr ? textureWidth_ : screenPictureWidth;
  const int pictureHeight = texture_ != nullptr ? textureHeight_ : screenPictureHeight;
  return windowGeometry(windowWidth, windowHeight, drawableWidth, drawableHeight, pictureWidth, pictureHeight);
}

uint32_t SdlWindow::windowId() const { return SDL_GetWindowID(window_); }

bool SdlWindow::hasMouseFocus() const { return SDL_GetMouseFocus() == window_; }

void SdlWindow::movePointer(int pictureX, int pictureY) {
  // SDL warps the pointer in window coordinates, not in picture or output pixels.
  const PicturePoint point = pictureToWindow(geometry(), pictureX, pictureY);
  SDL_WarpMouseInWindow(window_, point.x, point.y);
}

int SdlWindow::refreshRate() const {
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(window_, &mode) != 0 || mode.refresh_rate <= 0) return 60;
  return mode.refresh_rate;
}

std::vector<uint32_t> SdlWindow::readPixels(int& width, int& height) {
  // Drawn but not presented: SDL does not guarantee the back buffer's contents after a present, so
  // the read has to come first.
  draw();
  width = 0;
  height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return {};
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                           width * static_cast<int>(sizeof(uint32_t))) != 0) {
    // Zeroed again so that the reported size agrees with the empty result.
    width = 0;
    height = 0;
    return {};
  }
  return pixels;
}

}  // namespace platform
