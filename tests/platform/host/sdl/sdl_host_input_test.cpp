// The window's input as the program gets it, from synthetic SDL events through the opener the runner uses:
// keys into the BIOS's buffer as (scan code, character), the pointer into the mouse driver in 640x480
// pixels whatever the scale, the host pointer following the program's moves, the window's close.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/host/sdl/sdl_backend.hpp"
#include "platform/host/sdl/sdl_host.hpp"
#include "platform/host/sdl/sdl_test_environment.hpp"
#include "platform/host/sdl/sdl_window.hpp"
#include "platform/pc/pc.hpp"

namespace platform {
namespace {

using MouseCall = std::tuple<uint16_t, int16_t, int16_t>;

struct HostInputFixture : ::testing::Test {
  Pc pc{PcOptions{}};
  std::unique_ptr<HostLink> link;
  SdlHost* host = nullptr;
  std::vector<MouseCall> mouseCalls;

  void SetUp() override {
    testing::useOffscreenVideo();
    HostOptions options;
    options.scale = 2;
    std::string notice;
    link = openSdlWindow(pc, options, nullptr, notice);
    ASSERT_TRUE(link) << notice;
    host = dynamic_cast<SdlHost*>(link.get());
    ASSERT_NE(host, nullptr);
    pc.machine().setHostLink(link.get());
    pc.mouse().setEventHandler(0x1F, [this](uint16_t mask, int16_t x, int16_t y) {
      mouseCalls.emplace_back(mask, x, y);
    });
  }
  void TearDown() override { pc.machine().setHostLink(nullptr); }

  SDL_Window* window() const { return SDL_GetWindowFromID(host->window().windowId()); }

  // SDL's queue is looked at once a millisecond at most; then one poll point takes the events in and
  // delivers the mouse's reports.
  void pollPoint() {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    pc.machine().poll();
  }
  void push(SDL_Event event) {
    event.key.windowID = host->window().windowId();
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  void pressKey(SDL_Scancode scancode, uint16_t modifiers, const char* text = nullptr) {
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.keysym.scancode = scancode;
    down.key.keysym.mod = modifiers;
    push(down);
    if (text != nullptr) {
      SDL_Event typed{};
      typed.type = SDL_TEXTINPUT;
      std::snprintf(typed.text.text, sizeof typed.text.text, "%s", text);
      push(typed);
    }
  }
  void moveTo(int windowX, int windowY) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = windowX;
    motion.motion.y = windowY;
    push(motion);
  }
  void button(bool pressed, int windowX, int windowY) {
    SDL_Event click{};
    click.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.x = windowX;
    click.button.y = windowY;
    push(click);
  }
  void useGraphicsScreen() {
    ASSERT_TRUE(pc.video().setMode(videoModeGraphics640x480));
    host->presentNow();
  }
};

TEST_F(HostInputFixture, KeysReachTheBiosBufferAsTheKeyboardBiosStoresThem) {
  pressKey(SDL_SCANCODE_F1, KMOD_NONE);
  pressKey(SDL_SCANCODE_A, KMOD_NONE, "a");
  pressKey(SDL_SCANCODE_RETURN, KMOD_NONE);
  pressKey(SDL_SCANCODE_SEMICOLON, KMOD_NONE, "\xD0\xB6");  // a Russian layout's zhe
  pressKey(SDL_SCANCODE_ESCAPE, KMOD_NONE);
  pollPoint();
  std::vector<uint16_t> words;
  while (const std::optional<uint16_t> word = pc.bios().checkKeystroke()) {
    words.push_back(*word);
    pc.bios().getKeystroke();
  }
  EXPECT_EQ(words, (std::vector<uint16_t>{0x3B00, 0x1E61, 0x1C0D, 0x27A6, 0x011B}));
}

TEST_F(HostInputFixture, ThePointerIsReportedIn640x480PixelsWhateverTheScale) {
  useGraphicsScreen();
  moveTo(2 * 100 + 1, 2 * 50);
  pollPoint();
  button(true, 2 * 300, 2 * 200 + 1);
  button(false, 2 * 300, 2 * 200 + 1);
  pollPoint();
  EXPECT_EQ(mouseCalls, (std::vector<MouseCall>{{0x01, 100, 50}, {0x01, 300, 200}, {0x02, 300, 200}, {0x04, 300, 200}}));
}

TEST_F(HostInputFixture, OverTheTextScreenThePointerStillCountsIn640x480) {
  // The text screen's picture is 640x400, centred at scale 2 below an 80-pixel bar.
  host->presentNow();
  ASSERT_EQ(host->window().geometry().pictureHeight, 400);
  moveTo(2 * 100, 80 + 2 * 100);
  moveTo(2 * 639 + 1, 959);  // on the bar below the picture: its last line
  pollPoint();
  EXPECT_EQ(mouseCalls, (std::vector<MouseCall>{{0x01, 100, 120}, {0x01, 639, 478}}));
}

TEST_F(HostInputFixture, TheHostPointerFollowsTheProgramsMovesOverTheWindow) {
  useGraphicsScreen();
  // The pointer comes over the window (SDL's offscreen driver moves it by sending the motion itself).
  SDL_WarpMouseInWindow(window(), 11, 11);
  pollPoint();
  ASSERT_EQ(mouseCalls, (std::vector<MouseCall>{{0x01, 5, 5}}));
  // The program pushes it out of the trace's rectangle.
  pc.mouse().setPosition(489, 277);
  int x = 0;
  int y = 0;
  SDL_GetMouseState(&x, &y);
  EXPECT_EQ(windowToPicture(host->window().geometry(), x, y), (PicturePoint{489, 277}));
  // The host's motion to where the driver already is reports nothing new.
  pollPoint();
  EXPECT_EQ(mouseCalls.size(), 1u);
  EXPECT_EQ(pc.mouse().reportsWaiting(), 0u);
  // Once the pointer has left the window, the program's moves leave it where it is.
  SDL_Event leave{};
  leave.type = SDL_WINDOWEVENT;
  leave.window.event = SDL_WINDOWEVENT_LEAVE;
  push(leave);
  pollPoint();
  pc.mouse().setPosition(320, 350);
  int afterX = 0;
  int afterY = 0;
  SDL_GetMouseState(&afterX, &afterY);
  EXPECT_EQ(afterX, x);
  EXPECT_EQ(afterY, y);
}

TEST_F(HostInputFixture, TheDriversPointerIsDrawnOverThePicture) {
  useGraphicsScreen();
  pc.mouse().setPosition(200, 100);
  pc.mouse().showPointer();
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  pollPoint();
  int width = 0;
  int height = 0;
  const std::vector<uint32_t> shown = host->window().readPixels(width, height);
  ASSERT_EQ(width, 1280);
  // The arrow's white inside, one pixel right of its tip and three down, on the black screen.
  EXPECT_EQ(shown[static_cast<size_t>(2 * 103) * width + 2 * 201], 0xFFFFFFFFu);
  EXPECT_EQ(shown[static_cast<size_t>(2 * 300) * width + 2 * 400], 0xFF000000u);
}

TEST_F(HostInputFixture, ClosingTheWindowIsTheCloseRequest) {
  int breaks = 0;
  pc.machine().setVector(closeRequestVector, [&] { ++breaks; });
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  push(close);
  EXPECT_FALSE(pc.machine().closeRequested());
  pollPoint();
  EXPECT_TRUE(pc.machine().closeRequested());
  EXPECT_EQ(breaks, 1);
}

TEST_F(HostInputFixture, AWaitEndsWhenAKeyArrives) {
  pc.machine().setVector(closeRequestVector, [] {});
  pressKey(SDL_SCANCODE_SPACE, KMOD_NONE, " ");
  // A long wait on the real clock's terms ends at the key, not at its deadline.
  const auto start = std::chrono::steady_clock::now();
  host->waitForInput(pc.machine(), pc.machine().clock().hostElapsed() + 10 * nanosecondsPerSecond);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(pc.bios().checkKeystroke(), std::optional<uint16_t>(0x3920));
}

}  // namespace
}  // namespace platform
