#pragma once
// An assembled PC on the virtual clock with the screen's state wired to it, and the looks at the composed
// picture that the screen tests make: one cell's glyph rows, one pixel, the text cells.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "data/program_font.hpp"
#include "platform/machine/machine_time.hpp"
#include "platform/pc/pc.hpp"
#include "platform/video/picture.hpp"
#include "platform/video/renderer.hpp"
#include "platform/video/text_screen.hpp"
#include "screen/screen_state.hpp"

namespace screen::testing {

using Glyph = std::array<uint8_t, 10>;

// What a test's terminate handler throws: the program ended (a close request reached the default handler).
struct ProgramEnded {
  uint8_t code = 0;
};

inline platform::PcOptions pcOptions(bool mouse) {
  platform::PcOptions options;
  options.mouse = mouse;
  options.startTime = platform::LocalDateTime{2001, 11, 20, 10, 12, 13};
  return options;
}

struct TestPc {
  explicit TestPc(bool mouse = true) : pc(pcOptions(mouse)), state(makeScreenState(devicesOf(pc))) {
    pc.machine().setTerminateHandler([](uint8_t code) { throw ProgramEnded{code}; });
    if (pc.mouse().reset().status != 0) state.mousePresent = mouseFound;
    // A wait that never ends fails its test instead of hanging it: a minute on, the host asks to close.
    pc.machine().clock().scheduleAfter(60 * platform::nanosecondsPerSecond, [this] { pc.machine().requestClose(); });
  }

  const platform::Picture& render() {
    renderer.render(pc.vga(), pc.machine().memory());
    return renderer.picture();
  }

  void at(platform::Nanoseconds when, std::function<void()> action) {
    pc.machine().clock().scheduleAt(when, std::move(action));
  }

  void runUntil(platform::Nanoseconds when) {
    bool reached = false;
    pc.machine().clock().scheduleAt(when, [&] { reached = true; });
    while (!reached) pc.machine().idle();
  }

  // A left click at a pixel as the host reports it: the pointer moves there, the button goes down and up.
  void click(int x, int y) {
    pc.mouse().hostMotion(x, y);
    pc.mouse().hostButton(true);
    pc.mouse().hostButton(false);
    while (pc.machine().poll()) {
    }
  }

  platform::Pc pc;
  ScreenState state;
  platform::Renderer renderer{platform::TextFont{std::span<const uint8_t>(ProgramFont), 10}};
};

// The ten pixel rows of a grid cell as bit rows, a bit set where the picture shows `colour`.
inline Glyph cellRows(const platform::Picture& picture, uint8_t row, uint8_t column, uint8_t colour) {
  Glyph rows{};
  for (int line = 0; line < 10; ++line) {
    uint8_t bits = 0;
    for (int x = 0; x < 8; ++x) {
      if (picture.at(static_cast<uint16_t>(column * 8 + x), static_cast<uint16_t>(row * 10 + line)) == colour) {
        bits = static_cast<uint8_t>(bits | (0x80 >> x));
      }
    }
    rows[static_cast<size_t>(line)] = bits;
  }
  return rows;
}

inline Glyph fontGlyph(uint8_t code) {
  Glyph rows{};
  for (size_t line = 0; line < 10; ++line) rows[line] = ProgramFont[code * 10u + line];
  return rows;
}

// The colours of a cell's 80 pixels, row after row.
inline std::array<uint8_t, 80> cellColours(const platform::Picture& picture, uint8_t row, uint8_t column) {
  std::array<uint8_t, 80> colours{};
  for (int line = 0; line < 10; ++line) {
    for (int x = 0; x < 8; ++x) {
      colours[static_cast<size_t>(line * 8 + x)] =
          picture.at(static_cast<uint16_t>(column * 8 + x), static_cast<uint16_t>(row * 10 + line));
    }
  }
  return colours;
}

// Text screen cells straight from B800.
inline uint8_t cellCharacter(const platform::Pc& pc, uint8_t row, uint8_t column) {
  return pc.machine().memory().read8(platform::textCellAddress(row, column));
}
inline uint8_t cellAttribute(const platform::Pc& pc, uint8_t row, uint8_t column) {
  return pc.machine().memory().read8(platform::textCellAddress(row, column) + 1);
}
inline std::string textRow(const platform::Pc& pc, uint8_t row) {
  return platform::readTextScreen(pc.machine().memory())[row];
}

}  // namespace screen::testing
