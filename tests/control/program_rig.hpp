#pragma once
// The program on an assembled PC on the virtual clock, in a scratch directory of its own: the program's state
// wired to the PC, DOS's end of program caught as an exception that carries the return code, keys and clicks
// scheduled in machine time, and the looks at the screens that the control tests make.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "control/program.hpp"
#include "data/program_font.hpp"
#include "platform/machine/machine_time.hpp"
#include "platform/pc/pc.hpp"
#include "platform/video/picture.hpp"
#include "platform/video/renderer.hpp"
#include "platform/video/text_screen.hpp"
#include "screen/mouse_handler.hpp"
#include "soundcard/mixer.hpp"

namespace control::testing {

// What the test's terminate handler throws: DOS's end of program with this return code.
struct ProgramEnded {
  uint8_t code = 0;
};
// Thrown from a clock event when a run goes on far longer than any test needs: a wait that never ends.
struct MachineTimeLimit {};

inline constexpr platform::Nanoseconds second = platform::nanosecondsPerSecond;

class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvanne-control-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (!it->is_symlink()) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
      }
    }
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The PC as found: a card (or none), a mouse, MMX or not.
struct FoundHardware {
  bool card = true;
  bool mouse = true;
  bool mmx = true;
  bool virtualDmaServices = true;
};

inline constexpr uint32_t patternFileBytes = 37164;

class ProgramRig {
 public:
  explicit ProgramRig(const FoundHardware& found = {}) : pc(pcOptions(found, directory.path())), program(makeProgram(pc)) {
    platform::Machine& machine = pc.machine();
    machine.setTerminateHandler([](uint8_t code) { throw ProgramEnded{code}; });
    machine.clock().scheduleAt(600 * second, [] { throw MachineTimeLimit{}; });
    // The mouse driver answers its reset and the program's handler takes its events, as after start-up.
    if (pc.mouse().reset().status != 0) {
      program.screen.mousePresent = screen::mouseFound;
      screen::installMouseHandler(program.screen, screen::MouseLinks{.pendingEvent = &program.card.pendingEvent,
                                                                     .signalSource = &program.settings.signalSource});
    }
    machine.ports().setTracer([this](const platform::PortAccess& access) {
      if (access.isWrite) portWrites.push_back(access);
    });
  }

  // A pattern file of the right length: any content makes an existing pattern.
  void writePatternFile(uint8_t number, uint32_t bytes = patternFileBytes) const {
    std::filesystem::create_directories(directory.path() / "patterns");
    char name[16];
    std::snprintf(name, sizeof name, "patt%03u.wav", number);
    std::ofstream file(directory.path() / "patterns" / name, std::ios::binary);
    const std::vector<char> zeros(bytes, 0);
    file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  }

  void at(platform::Nanoseconds when, std::function<void()> action) {
    pc.machine().clock().scheduleAt(when, std::move(action));
  }
  void keyAt(platform::Nanoseconds when, uint8_t scanCode, uint8_t character) {
    at(when, [this, scanCode, character] { pc.bios().pushKey(scanCode, character); });
  }
  void clickAt(platform::Nanoseconds when, int x = 600, int y = 400) {
    at(when, [this, x, y] {
      pc.mouse().hostMotion(x, y);
      pc.mouse().hostButton(true);
      pc.mouse().hostButton(false);
    });
  }
  void closeAt(platform::Nanoseconds when) {
    at(when, [this] { pc.machine().requestClose(); });
  }

  // Runs `body` until the program ends; the return code, or nothing when the body returned.
  std::optional<uint8_t> runToEnd(const std::function<void()>& body) {
    try {
      body();
    } catch (const ProgramEnded& ended) {
      return ended.code;
    }
    return std::nullopt;
  }

  // The text screen at B800.
  std::string textRow(uint8_t row) const { return platform::readTextScreen(pc.machine().memory())[row]; }
  uint8_t textAttribute(uint8_t row, uint8_t column) const {
    return pc.machine().memory().read8(platform::textCellAddress(row, column) + 1);
  }

  // Whether the graphics screen shows `text` (CP866 bytes) from (row, column) on in `colour`: each cell's
  // pixels in that colour are the glyph of the program's font. Latin and Cyrillic letters may share a glyph, so
  // the cells are compared with the expected glyphs; the failure message reads the cells back as best it can.
  ::testing::AssertionResult shows(uint8_t row, uint8_t column, uint8_t colour, std::string_view text) {
    renderer.render(pc.vga(), pc.machine().memory());
    const platform::Picture& picture = renderer.picture();
    bool same = true;
    std::string seen;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::size_t cell = row * 80u + column + i;
      const Glyph glyph = cellGlyph(picture, static_cast<uint8_t>(cell / 80), static_cast<uint8_t>(cell % 80), colour);
      same = same && glyph == fontGlyph(static_cast<uint8_t>(text[i]));
      seen.push_back(static_cast<char>(readGlyph(glyph)));
    }
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cells read \"" << seen << "\"";
  }

  uint8_t mixerRegister(uint8_t index) {
    return soundcard::readMixer(pc.machine(), program.card.config, index);
  }

  // Port writes since the last call, values of one port only.
  std::vector<uint8_t> writesTo(uint16_t port) const {
    std::vector<uint8_t> values;
    for (const platform::PortAccess& access : portWrites) {
      if (access.port == port) values.push_back(access.value);
    }
    return values;
  }

  ScratchDirectory directory;
  platform::Pc pc;
  Program program;
  std::vector<platform::PortAccess> portWrites;
  platform::Renderer renderer{platform::TextFont{std::span<const uint8_t>(screen::ProgramFont), 10}};

 private:
  static platform::PcOptions pcOptions(const FoundHardware& found, const std::filesystem::path& root) {
    platform::PcOptions options;
    options.card.present = found.card;
    options.mouse = found.mouse;
    options.mmx = found.mmx;
    options.virtualDmaServices = found.virtualDmaServices;
    options.startTime = platform::LocalDateTime{2002, 3, 14, 9, 26, 53};
    options.dosRoot = root;
    return options;
  }

  using Glyph = std::array<uint8_t, 10>;

  static Glyph fontGlyph(uint8_t code) {
    Glyph glyph{};
    std::copy_n(screen::ProgramFont.begin() + code * 10, 10, glyph.begin());
    return glyph;
  }

  static Glyph cellGlyph(const platform::Picture& picture, uint8_t row, uint8_t column, uint8_t colour) {
    Glyph rows{};
    for (int line = 0; line < 10; ++line) {
      for (int x = 0; x < 8; ++x) {
        if (picture.at(static_cast<uint16_t>(column * 8 + x), static_cast<uint16_t>(row * 10 + line)) == colour) {
          rows[static_cast<std::size_t>(line)] |= static_cast<uint8_t>(0x80 >> x);
        }
      }
    }
    return rows;
  }

  // Printable ASCII first, so that a blank reads as a space and not as one of the other empty glyphs.
  static uint8_t readGlyph(const Glyph& glyph) {
    for (unsigned pass = 0; pass < 2; ++pass) {
      for (unsigned code = 0; code < 256; ++code) {
        const bool ascii = code >= 0x20 && code < 0x7F;
        if ((pass == 0) == ascii && fontGlyph(static_cast<uint8_t>(code)) == glyph) return static_cast<uint8_t>(code);
      }
    }
    return '?';
  }
};

}  // namespace control::testing
