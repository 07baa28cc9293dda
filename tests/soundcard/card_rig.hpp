#pragma once
// A PC with a card as the program finds it, the card's state as the probe leaves it, a known signal on
// Line-In and a sink that keeps everything the card plays.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine/audio_stream.hpp"
#include "platform/machine/machine_time.hpp"
#include "platform/pc/pc.hpp"
#include "soundcard/card_buffers.hpp"
#include "soundcard/card_config.hpp"
#include "soundcard/card_state.hpp"
#include "soundcard/dsp.hpp"
#include "soundcard/mixer.hpp"

namespace soundcard_test {

// Sample k of the known signal: 37 is odd, so any 65536 consecutive samples are all different and each
// one tells where it came from.
inline int16_t knownSample(uint64_t k) { return static_cast<int16_t>(static_cast<uint16_t>(k * 37 + 11)); }

class KnownSource final : public platform::AudioSource {
 public:
  void read(int16_t* out, size_t count) override {
    for (size_t i = 0; i < count; ++i) out[i] = knownSample(next_++);
  }

 private:
  uint64_t next_ = 0;
};

class KeptSink final : public platform::AudioSink {
 public:
  void write(const int16_t* samples, size_t count) override { kept.insert(kept.end(), samples, samples + count); }
  std::vector<int16_t> kept;
};

// Watches the card's vector from now on (after a start has installed its handler): the machine time each
// interrupt enters, before the installed handler runs.
struct InterruptWatch {
  InterruptWatch(platform::Machine& machine, uint8_t vector) {
    platform::InterruptHandler installed = machine.vector(vector);
    machine.setVector(vector, [this, &machine, installed] {
      entries.push_back(machine.now());
      installed();
    });
  }
  std::vector<platform::Nanoseconds> entries;
};

struct CardSetup {
  uint16_t basePort = 0x220;
  uint8_t interruptSetup = 0x02;  // IRQ 5
  uint8_t dmaSetup = 0x22;        // DMA 1 and 5
};

inline platform::PcOptions pcOptions(const CardSetup& setup, platform::AudioSource* line, platform::AudioSink* out) {
  platform::PcOptions options;
  options.card.basePort = setup.basePort;
  options.card.interruptSetup = setup.interruptSetup;
  options.card.dmaSetup = setup.dmaSetup;
  options.card.lineIn = line;
  options.card.output = out;
  return options;
}

// The card ready as start-up leaves it: found, configured from its own setup registers, buffers placed, and
// the mixer set so that Line-In records and the output plays at exactly 0 dB (level 22 with 18 dB of gain).
struct CardRig {
  explicit CardRig(const CardSetup& setup = {}, platform::AudioSource* line = nullptr)
      : pc(pcOptions(setup, line != nullptr ? line : &known, &sink)), machine(pc.machine()) {
    machine.setTerminateHandler([](uint8_t code) { throw std::runtime_error("ended " + std::to_string(code)); });
    state.config.basePort = setup.basePort;
    const std::optional<soundcard::IrqSetup> irq = soundcard::irqFromSetup(setup.interruptSetup);
    const std::optional<uint16_t> dma8 = soundcard::dma8FromSetup(setup.dmaSetup);
    if (!irq || !dma8) throw std::logic_error("a rig needs a configured card");
    state.config.irqLine = irq->irqLine;
    state.config.irqVector = irq->irqVector;
    state.config.dma8Channel = *dma8;
    state.config.dma16Channel = soundcard::dma16FromSetup(setup.dmaSetup, *dma8);
    if (!soundcard::resetDsp(machine, state.config)) throw std::logic_error("the card did not answer");
    if (!soundcard::placeCardBuffers(machine.memory(), state.buffers)) throw std::logic_error("no memory");
    soundcard::applyMixerSettings(machine, state.config, soundcard::sourceLineIn, 22, 22);
  }

  // The first sample of the transfer the DSP started last: the card starts with the sample period that is
  // running when the transfer command's last byte arrives.
  void watchDspWrites() {
    machine.ports().setTracer([this](const platform::PortAccess& access) {
      if (access.isWrite && access.port == state.config.basePort + soundcard::dspWritePort) lastDspWrite = access.time;
    });
  }
  uint64_t firstTransferSample() const { return platform::countAtTime(lastDspWrite, platform::cardSampleRate); }

  // Runs the machine until `done` holds. A card that never gets there must fail the test, not hang it: after
  // `limit` of machine time (longer than any transfer the program makes) the wait gives up and throws.
  template <typename Done>
  void runUntil(Done done, platform::Nanoseconds limit = 30 * platform::nanosecondsPerSecond) {
    const platform::Nanoseconds deadline = machine.now() + limit;
    while (!done()) {
      if (machine.now() >= deadline) throw std::runtime_error("the card did not get there in time");
      machine.idle();
    }
  }
  void runUntil(const uint8_t& flag) {
    runUntil([&flag] { return flag != 0; });
  }
  void runFor(platform::Nanoseconds duration) {
    bool reached = false;
    machine.clock().scheduleAfter(duration, [&] { reached = true; });
    runUntil([&reached] { return reached; }, duration + platform::nanosecondsPerSecond);
  }

  int16_t sampleAt(platform::RealModeAddress buffer, uint32_t index) const {
    return static_cast<int16_t>(machine.memory().read16(buffer.physical() + 2 * index));
  }

  KnownSource known;
  KeptSink sink;
  platform::Pc pc;
  platform::Machine& machine;
  soundcard::CardState state;
  platform::Nanoseconds lastDspWrite = 0;
};

}  // namespace soundcard_test
