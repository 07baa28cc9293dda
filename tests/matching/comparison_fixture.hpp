#pragma once
// Comparison mode on an assembled PC on the virtual clock: a card as start-up leaves it with a chosen sound
// on Line-In, the screen in graphics mode, pattern files written into a scratch directory and read by the
// catalogue, and hooks that record what control's timer and endings would do and stop the test where the
// program would end.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "matching/comparison.hpp"
#include "matching/comparison_state.hpp"
#include "platform/machine/audio_stream.hpp"
#include "platform/pc/pc.hpp"
#include "screen/screen_test_support.hpp"
#include "screen/text_output.hpp"
#include "soundcard/card_buffers.hpp"
#include "soundcard/card_config.hpp"
#include "soundcard/dsp.hpp"
#include "soundcard/mixer.hpp"
#include "storage/clock_stamps.hpp"
#include "storage/file_names.hpp"
#include "storage/pattern_catalogue.hpp"
#include "storage/scratch_directory.hpp"
#include "storage/wav_files.hpp"

namespace matching::testing {

inline constexpr uint32_t samplesPerSecond = platform::cardSampleRate;

// A sound given sample by sample from machine time 0, then silence.
class SampleSource final : public platform::AudioSource {
 public:
  explicit SampleSource(std::vector<int16_t> samples) : samples_(std::move(samples)) {}
  void read(int16_t* out, size_t count) override {
    for (size_t i = 0; i < count; ++i) out[i] = next_ < samples_.size() ? samples_[next_++] : int16_t{0};
  }

 private:
  std::vector<int16_t> samples_;
  size_t next_ = 0;
};

// Noise that is the same for the same seed: the kind of sound a pattern is made of, about half of its
// samples rising.
inline std::vector<int16_t> noise(uint32_t seed, size_t count, int amplitude = 6000) {
  std::vector<int16_t> samples(count);
  uint32_t state = seed * 2654435761u + 12345u;
  for (auto& s : samples) {
    state = state * 1664525u + 1013904223u;
    s = static_cast<int16_t>(static_cast<int>((state >> 16) % (2 * amplitude + 1)) - amplitude);
  }
  return samples;
}

// What ends a test where the program would have ended.
struct ProgramEnded {
  uint8_t code = 0;
};
struct FileErrorExit {};

struct HookCalls {
  int startMeasureTimer = 0;
  int restoreSystemTimer = 0;
  int restoreCardVector = 0;
};

inline platform::PcOptions comparisonPcOptions(const std::filesystem::path& root, platform::AudioSource* line) {
  platform::PcOptions options;
  options.dosRoot = root;
  options.card.lineIn = line;
  options.startTime = platform::LocalDateTime{2001, 11, 20, 10, 12, 13};
  return options;
}

struct ComparisonRig {
  explicit ComparisonRig(std::vector<int16_t> input = {}, bool hasMmx = true)
      : source(std::move(input)),
        pc(comparisonPcOptions(directory.path(), &source)),
        screen(screen::makeScreenState(screen::devicesOf(pc))),
        catalogue(storage::makePatternCatalogue(hasMmx)),
        hasMmx(hasMmx) {
    pc.machine().setTerminateHandler([](uint8_t code) { throw ProgramEnded{code}; });
    card.config.basePort = 0x220;
    card.config.irqLine = 5;
    card.config.irqVector = 0x0D;
    card.config.dma8Channel = 1;
    card.config.dma16Channel = 5;
    if (!soundcard::resetDsp(pc.machine(), card.config)) throw std::logic_error("the card did not answer");
    if (!soundcard::placeCardBuffers(pc.machine().memory(), card.buffers)) throw std::logic_error("no memory");
    soundcard::applyMixerSettings(pc.machine(), card.config, settings.signalSource, settings.inputVolume,
                                  settings.outputVolume);
    screen::enterGraphicsScreen(screen);
    pc.dos().makeDirectory("patterns");
  }

  // A pattern file from 18432 samples, through the recording buffer as the record action writes it; the
  // catalogue then loads its slot (which marks it while fewer than the limit are marked).
  void writePattern(uint8_t number, const std::vector<int16_t>& samples) {
    const auto buffer = soundcard::patternBufferBytes(pc.machine().memory(), card.buffers);
    storage::encodeSamples(samples, std::span<uint8_t>(buffer).subspan(2 * storage::patternFirstSample));
    const storage::PatternSlot remark = storage::defaultRemark(number);
    std::array<uint8_t, storage::creationStampSize> stamp = storage::blankCreationStamp;
    storage::stampCreationDate(pc.bios(), stamp);
    ASSERT_TRUE(storage::writePatternFile(pc.dos(), storage::patternFilePath(number), buffer, stamp,
                                          remark.remarkLength, remark.remarkText));
    storage::loadPatternSlot(pc.dos(), catalogue, number);
  }

  ComparisonContext context() {
    ComparisonHooks hooks{
        .fatalFileError = [] { throw FileErrorExit{}; },
        .startMeasureTimer = [this] { ++calls.startMeasureTimer; },
        .restoreSystemTimer = [this] { ++calls.restoreSystemTimer; },
        .readPreciseTime = [this] { return preciseTime ? preciseTime() : pc.machine().preciseTimerClocks(); },
        .restoreCardVector = [this] { ++calls.restoreCardVector; },
        .quitProgram = [](uint8_t code) { throw ProgramEnded{code}; },
    };
    return ComparisonContext{
        .pc = pc,
        .settings = settings,
        .card = card,
        .screen = screen,
        .catalogue = catalogue,
        .conditioning = conditioning,
        .correlation = correlation,
        .pseudoRandom = pseudoRandom,
        .managerDcMean = managerDcMean,
        .hasMmx = hasMmx,
        .measuredPerformance = [this](uint8_t, uint16_t) { return measuredPerformance; },
        .hooks = std::move(hooks),
        .state = state,
    };
  }

  // Keys as the host delivers them, at a machine time.
  void keyAt(double seconds, uint8_t scanCode, uint8_t character) {
    pc.machine().clock().scheduleAt(static_cast<platform::Nanoseconds>(seconds * 1e9),
                                    [this, scanCode, character] { pc.bios().pushKey(scanCode, character); });
  }
  void escapeAt(double seconds) { keyAt(seconds, 0x01, 27); }

  double secondsNow() const { return static_cast<double>(pc.machine().now()) / 1e9; }

  const platform::Picture& render() {
    renderer.render(pc.vga(), pc.machine().memory());
    return renderer.picture();
  }

  std::vector<uint8_t> logBytes() const { return storage::testing_support::readBytes(directory / "listing.lst"); }

  storage::testing_support::ScratchDirectory directory;
  SampleSource source;
  platform::Pc pc;
  RunSettings settings;
  soundcard::CardState card;
  screen::ScreenState screen;
  storage::PatternCatalogue catalogue;
  ConditioningState conditioning;
  CorrelationState correlation;
  PseudoRandomState pseudoRandom;
  int16_t managerDcMean = 0;
  bool hasMmx;
  uint16_t measuredPerformance = 120;
  // The precise timer as the performance figure reads it; empty for the host's.
  std::function<uint32_t()> preciseTime;
  ComparisonState state;
  HookCalls calls;
  ComparisonContext ctx = context();
  platform::Renderer renderer{platform::TextFont{std::span<const uint8_t>(screen::ProgramFont), 10}};
};

// Counts the non-overlapping occurrences of a text in the log.
inline int occurrences(const std::vector<uint8_t>& bytes, std::string_view text) {
  const std::vector<uint8_t> wanted(text.begin(), text.end());
  int count = 0;
  for (auto it = bytes.begin(); it != bytes.end();) {
    it = std::search(it, bytes.end(), wanted.begin(), wanted.end());
    if (it == bytes.end()) break;
    ++count;
    it += static_cast<std::ptrdiff_t>(text.size());
  }
  return count;
}

}  // namespace matching::testing
