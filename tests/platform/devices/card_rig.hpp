#pragma once
// A small PC for the device tests and the capture benchmark: machine, interrupt controllers, DMA controllers
// and a sound card, plus the port sequences the program writes to them (DSP reset and bytes, mixer pairs,
// DMA channel programming, interrupt masks and acknowledgement), written out at port level here so that the
// devices are exercised exactly as the program will drive them.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/devices/dma_controllers.hpp"
#include "platform/devices/interrupt_controllers.hpp"
#include "platform/devices/sound_card.hpp"
#include "platform/machine/machine.hpp"

namespace devices_test {

using platform::Machine;
using platform::Nanoseconds;

// Sample k of a known, unrepeating signal over the whole 16-bit range (extremes included).
inline int16_t knownSample(uint64_t k) {
  uint64_t z = k + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<int16_t>(static_cast<uint16_t>(z));
}

// An input that plays knownSample(offset + k) as its k-th sample.
class KnownSource final : public platform::AudioSource {
 public:
  explicit KnownSource(uint64_t offset = 0) : next_(offset) {}
  void read(int16_t* out, size_t count) override {
    for (size_t i = 0; i < count; ++i) out[i] = knownSample(next_++);
  }
  uint64_t position() const { return next_; }

 private:
  uint64_t next_;
};

// An input that repeats one value.
class ConstantSource final : public platform::AudioSource {
 public:
  explicit ConstantSource(int16_t value) : value_(value) {}
  void read(int16_t* out, size_t count) override {
    for (size_t i = 0; i < count; ++i) out[i] = value_;
  }

 private:
  int16_t value_;
};

class RecordingSink final : public platform::AudioSink {
 public:
  void write(const int16_t* samples, size_t count) override { samples_.insert(samples_.end(), samples, samples + count); }
  const std::vector<int16_t>& samples() const { return samples_; }

 private:
  std::vector<int16_t> samples_;
};

// The port sequences, on any machine whose ports reach a card at `base`.
struct CardPorts {
  Machine& machine;
  uint16_t base = 0x220;

  uint8_t in(uint16_t offset) { return machine.in8(static_cast<uint16_t>(base + offset)); }
  void out(uint16_t offset, uint8_t value) { machine.out8(static_cast<uint16_t>(base + offset), value); }

  // Reset pulse of 4 bus cycles (the DSP needs 3 us), then up to 65536 looks for the answer.
  bool resetDsp() {
    out(0x6, 1);
    for (int i = 0; i < 3; ++i) in(0x6);
    out(0x6, 0);
    for (int pass = 0; pass < 65536; ++pass) {
      if ((in(0xE) & 0x80) != 0 && in(0xA) == 0xAA) return true;
    }
    return false;
  }
  void writeDsp(uint8_t value) {
    while ((in(0xC) & 0x80) != 0) {
    }
    out(0xC, value);
  }
  uint8_t readDsp() {
    while ((in(0xE) & 0x80) == 0) {
    }
    return in(0xA);
  }
  void writeMixer(uint8_t index, uint8_t value) {
    out(0x4, index);
    out(0x5, value);
  }
  uint8_t readMixer(uint8_t index) {
    out(0x4, index);
    return in(0x5);
  }
  // The program's mixer settings for a source with the given input and output volumes.
  void applyMixerSettings(uint8_t source, uint8_t inputVolume = 22, uint8_t outputVolume = 22) {
    writeMixer(0x00, source);
    for (uint8_t reg : {0x3C, 0x3D, 0x3E}) writeMixer(reg, source);
    for (uint8_t reg : {0x36, 0x37, 0x38, 0x39, 0x3A}) writeMixer(reg, static_cast<uint8_t>((inputVolume & 31) * 8));
    for (uint8_t reg : {0x30, 0x31}) writeMixer(reg, static_cast<uint8_t>((outputVolume & 31) * 8));
    for (uint8_t reg : {0x34, 0x35}) writeMixer(reg, 0);
    for (uint8_t reg : {0x3F, 0x40, 0x41, 0x42}) writeMixer(reg, 0xC0);
    writeMixer(0x43, 0);
  }

  // programDmaChannel: mask, flip-flop, mode, address low/high, page, count low/high, unmask. `units` is
  // bytes on channels 0..3 and words on 5..7.
  void programDma(uint8_t channel, uint8_t mode, uint32_t physical, uint32_t units) {
    const bool words = channel >= 4;
    const uint8_t low = channel & 3;
    const uint16_t maskPort = words ? 0xD4 : 0x0A;
    const uint16_t modePort = words ? 0xD6 : 0x0B;
    const uint16_t flipFlopPort = words ? 0xD8 : 0x0C;
    const auto addressPort = static_cast<uint16_t>(words ? 0xC0 + 4 * low : 2 * channel);
    const auto countPort = static_cast<uint16_t>(words ? addressPort + 2 : addressPort + 1);
    const uint32_t address = words ? physical / 2 : physical;
    const uint32_t count = units - 1;
    machine.out8(maskPort, static_cast<uint8_t>(low + 4));
    machine.out8(flipFlopPort, mode);
    machine.out8(modePort, static_cast<uint8_t>(mode + low));
    machine.out8(addressPort, static_cast<uint8_t>(address & 0xFF));
    machine.out8(addressPort, static_cast<uint8_t>((address >> 8) & 0xFF));
    machine.out8(platform::DmaControllers::pagePorts[channel], static_cast<uint8_t>(physical >> 16));
    machine.out8(countPort, static_cast<uint8_t>(count & 0xFF));
    machine.out8(countPort, static_cast<uint8_t>((count >> 8) & 0xFF));
    machine.out8(maskPort, low);
  }

  void setIrqMasked(uint8_t line, bool masked) {
    const uint16_t port = line < 8 ? 0x21 : 0xA1;
    const auto bit = static_cast<uint8_t>(1u << (line % 8));
    const uint8_t mask = machine.in8(port);
    machine.out8(port, static_cast<uint8_t>(masked ? mask | bit : mask & ~bit));
  }
  // acknowledgeCardInterrupt and sendEndOfInterrupt.
  void acknowledgeAndEnd(uint8_t line) {
    if ((readMixer(0x82) & 0x02) != 0) {
      in(0xF);
    } else {
      in(0xE);
    }
    machine.out8(0x20, 0x20);
    if (line >= 8) machine.out8(0xA0, 0x20);
  }
};

struct RigMachine {
  Machine ownMachine{platform::ClockMode::virtualTime};
};

// The small PC itself, driven through its port sequences.
struct CardRig : RigMachine, CardPorts {
  explicit CardRig(const platform::SoundCardConfig& config = {})
      : CardPorts{ownMachine, config.basePort},
        card(std::make_unique<platform::SoundCard>(machine, interrupts, dma, config)) {}

  platform::InterruptControllers interrupts{machine};
  platform::DmaControllers dma{machine};
  std::unique_ptr<platform::SoundCard> card;
};

}  // namespace devices_test
