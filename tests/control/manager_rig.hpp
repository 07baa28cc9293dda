#pragma once
// The program as start-up leaves it for the pattern manager, on an assembled PC on the virtual clock: the card
// found and its buffers placed, its vector and mixer saved, the mouse handler installed, the catalogue read
// from a scratch directory that stands for the current directory. Line-In carries a known signal; what the
// card plays is kept. Keys and clicks are scheduled on the machine's clock, so a test scripts a screen and then
// runs it until it returns (or the program ends, which the rig's terminate handler throws as ProgramEnded).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "control/program.hpp"
#include "data/program_font.hpp"
#include "platform/machine/audio_stream.hpp"
#include "platform/machine/machine_time.hpp"
#include "platform/pc/pc.hpp"
#include "platform/video/picture.hpp"
#include "platform/video/renderer.hpp"
#include "screen/mouse_handler.hpp"
#include "screen/screen_test_support.hpp"
#include "soundcard/card_buffers.hpp"
#include "soundcard/card_interrupts.hpp"
#include "soundcard/card_probe.hpp"
#include "soundcard/dsp.hpp"
#include "soundcard/mixer.hpp"
#include "storage/pattern_catalogue.hpp"
#include "storage/wav_layout.hpp"

namespace control::manager_rig {

struct ProgramEnded {
  uint8_t code = 0;
};

// Sample k of Line-In: odd steps, so a stretch of samples tells where in the input it came from.
inline int16_t lineSample(uint64_t k) { return static_cast<int16_t>(static_cast<uint16_t>(k * 37 + 11)); }

class LineSignal final : public platform::AudioSource {
 public:
  std::function<int16_t(uint64_t)> sample = lineSample;
  void read(int16_t* out, size_t count) override {
    for (size_t i = 0; i < count; ++i) out[i] = sample(next_++);
  }

 private:
  uint64_t next_ = 0;
};

class KeptOutput final : public platform::AudioSink {
 public:
  void write(const int16_t* samples, size_t count) override { kept.insert(kept.end(), samples, samples + count); }
  std::vector<int16_t> kept;
};

class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvanne-manager-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct RigOptions {
  bool mmx = true;
  bool mouse = true;
};

inline platform::PcOptions rigPcOptions(const RigOptions& options, const std::filesystem::path& root,
                                        platform::AudioSource* line, platform::AudioSink* out) {
  platform::PcOptions pc;
  pc.mouse = options.mouse;
  pc.mmx = options.mmx;
  pc.startTime = platform::LocalDateTime{2001, 11, 20, 10, 12, 13};
  pc.dosRoot = root;
  pc.card.lineIn = line;
  pc.card.output = out;
  return pc;
}

inline std::string patternFileName(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "patterns/patt%03d.wav", n);
  return name;
}

class ManagerRig {
 public:
  explicit ManagerRig(RigOptions options = {})
      : options_(options), pc(rigPcOptions(options, scratch.path(), &line, &output)), program(makeProgram(pc)) {
    platform::Machine& machine = pc.machine();
    machine.setTerminateHandler([](uint8_t code) { throw ProgramEnded{code}; });
    // A screen that never returns fails its test instead of hanging it.
    machine.clock().scheduleAfter(600 * platform::nanosecondsPerSecond, [&machine] { machine.requestClose(); });
    std::filesystem::create_directory(scratch.path() / "patterns");
  }

  // What start-up does before it opens the manager, once the pattern files are in place.
  void startUp() {
    platform::Machine& machine = pc.machine();
    if (pc.mouse().reset().status != 0) program.screen.mousePresent = screen::mouseFound;
    program.hasMmx = (machine.cpu().featureFlags & platform::cpuidMmxBit) != 0 ? 1 : 0;
    ASSERT_TRUE(soundcard::probeCard(machine, program.screen, program.card.config));
    ASSERT_TRUE(soundcard::placeCardBuffers(machine.memory(), program.card.buffers));
    soundcard::saveCardVector(machine, program.card);
    soundcard::saveMixerRegisters(machine, program.card.config, program.card.savedMixer);
    program.takenOver = TakeOver::cardSaved;
    screen::installMouseHandler(program.screen, screen::MouseLinks{&program.card.pendingEvent,
                                                                   &program.settings.signalSource});
    program.catalogue = storage::makePatternCatalogue(program.hasMmx != 0);
    for (int n = 1; n <= 255; ++n) storage::loadPatternSlot(pc.dos(), program.catalogue, static_cast<uint8_t>(n));
  }

  // A file of the pattern's length with a creation stamp and a remark, as a recording leaves it.
  void placePattern(int n, std::string_view remark = {}, const std::function<int16_t(int)>& sample = {}) {
    std::vector<uint8_t> bytes(storage::wavFileLength, 0);
    for (int i = 0; sample && i < static_cast<int>(storage::wavSampleCount); ++i) {
      const auto value = static_cast<uint16_t>(sample(i));
      bytes[storage::wavHeaderSize + 2 * i] = static_cast<uint8_t>(value & 0xFF);
      bytes[storage::wavHeaderSize + 2 * i + 1] = static_cast<uint8_t>(value >> 8);
    }
    const std::string stamp = "09:08  01 Jan 2001";
    std::copy(stamp.begin(), stamp.end(), bytes.begin() + 37084);
    std::string text = remark.empty() ? patternRemark(n) : std::string(remark);
    std::copy(text.begin(), text.end(), bytes.begin() + 37112);
    bytes[37163] = static_cast<uint8_t>(text.size());
    std::ofstream(scratch.path() / patternFileName(n), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string patternRemark(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "Pattern-%03d", n);
    return text;
  }

  std::vector<uint8_t> fileBytes(const std::string& relative) const {
    std::ifstream in(scratch.path() / relative, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  int16_t fileSample(const std::vector<uint8_t>& file, int i) const {
    return static_cast<int16_t>(file[storage::wavHeaderSize + 2 * i] | (file[storage::wavHeaderSize + 2 * i + 1] << 8));
  }
  bool fileExists(const std::string& relative) const { return std::filesystem::exists(scratch.path() / relative); }

  platform::Nanoseconds now() const { return pc.machine().now(); }
  static platform::Nanoseconds seconds(double s) {
    return static_cast<platform::Nanoseconds>(s * static_cast<double>(platform::nanosecondsPerSecond));
  }

  // A key (scan code, character) that the keyboard delivers `delay` seconds after the last one scripted.
  ManagerRig& key(uint8_t scanCode, uint8_t character, double delay = 0.3) {
    scriptTime_ = std::max(scriptTime_, now()) + seconds(delay);
    pc.machine().clock().scheduleAt(scriptTime_, [this, scanCode, character] { pc.bios().pushKey(scanCode, character); });
    return *this;
  }
  ManagerRig& text(std::string_view characters, double delay = 0.3) {
    for (const char c : characters) key(scanOfAscii(c), static_cast<uint8_t>(c), delay);
    return *this;
  }
  // A left press and release at a pixel, as the host reports it.
  ManagerRig& click(int x, int y, double delay = 0.3) {
    scriptTime_ = std::max(scriptTime_, now()) + seconds(delay);
    pc.machine().clock().scheduleAt(scriptTime_, [this, x, y] {
      pc.mouse().hostMotion(x, y);
      pc.mouse().hostButton(true);
      pc.mouse().hostButton(false);
    });
    return *this;
  }
  // A click on the middle of a grid cell.
  ManagerRig& clickCell(int row, int column, double delay = 0.3) { return click(column * 8 + 4, row * 10 + 5, delay); }
  ManagerRig& wait(double delay) {
    scriptTime_ = std::max(scriptTime_, now()) + seconds(delay);
    return *this;
  }

  const platform::Picture& render() {
    renderer.render(pc.vga(), pc.machine().memory());
    return renderer.picture();
  }

  // The scan codes of the keys the tests type (US keyboard); any other character is typed without one.
  static uint8_t scanOfAscii(char c) {
    static constexpr std::string_view row1 = "qwertyuiop";
    static constexpr std::string_view row2 = "asdfghjkl";
    static constexpr std::string_view row3 = "zxcvbnm";
    const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (const auto at = row1.find(lower); at != std::string_view::npos) return static_cast<uint8_t>(0x10 + at);
    if (const auto at = row2.find(lower); at != std::string_view::npos) return static_cast<uint8_t>(0x1E + at);
    if (const auto at = row3.find(lower); at != std::string_view::npos) return static_cast<uint8_t>(0x2C + at);
    if (c == ' ') return 0x39;
    return 0;
  }

 private:
  RigOptions options_;
  platform::Nanoseconds scriptTime_ = 0;

 public:
  Scratch scratch;
  LineSignal line;
  KeptOutput output;
  platform::Pc pc;
  Program program;
  platform::Renderer renderer{platform::TextFont{std::span<const uint8_t>(screen::ProgramFont), 10}};
};

// Keys as the keyboard BIOS gives them.
namespace keys {
inline constexpr std::array<uint8_t, 2> enter{0x1C, 13};
inline constexpr std::array<uint8_t, 2> esc{0x01, 27};
inline constexpr std::array<uint8_t, 2> up{0x48, 0};
inline constexpr std::array<uint8_t, 2> down{0x50, 0};
inline constexpr std::array<uint8_t, 2> left{0x4B, 0};
inline constexpr std::array<uint8_t, 2> right{0x4D, 0};
inline constexpr std::array<uint8_t, 2> pageUp{0x49, 0};
inline constexpr std::array<uint8_t, 2> pageDown{0x51, 0};
inline constexpr std::array<uint8_t, 2> home{0x47, 0};
inline constexpr std::array<uint8_t, 2> end{0x4F, 0};
inline constexpr std::array<uint8_t, 2> f1{0x3B, 0};
inline constexpr std::array<uint8_t, 2> f5{0x3F, 0};
inline constexpr std::array<uint8_t, 2> f6{0x40, 0};
inline constexpr std::array<uint8_t, 2> f9{0x43, 0};
inline constexpr std::array<uint8_t, 2> backspace{0x0E, 8};
}  // namespace keys

inline ManagerRig& press(ManagerRig& rig, const std::array<uint8_t, 2>& key, double delay = 0.3) {
  return rig.key(key[0], key[1], delay);
}

// The cells of the picture as glyph rows, as the screen's own tests read them.
using screen::testing::cellRows;
using screen::testing::fontGlyph;
using screen::testing::Glyph;

inline Glyph invertedGlyph(uint8_t code) {
  Glyph rows = fontGlyph(code);
  for (uint8_t& row : rows) row = static_cast<uint8_t>(~row);
  return rows;
}

// Whether the picture shows `text` (CP866 bytes) from (row, column) in `colour`, glyph for glyph.
inline ::testing::AssertionResult showsText(const platform::Picture& picture, int row, int column, uint8_t colour,
                                            std::span<const uint8_t> text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const int c = column + static_cast<int>(i);
    if (cellRows(picture, row, c, colour) != fontGlyph(text[i])) {
      char what[80];
      std::snprintf(what, sizeof what, "cell %d,%d does not show code 0x%02X in colour %d", row, c, text[i], colour);
      return ::testing::AssertionFailure() << what;
    }
  }
  return ::testing::AssertionSuccess();
}
inline ::testing::AssertionResult showsText(const platform::Picture& picture, int row, int column, uint8_t colour,
                                            std::string_view text) {
  return showsText(picture, row, column, colour,
                   std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace control::manager_rig
