#pragma once
// The sound card's mixer: the register file behind the index (+0x4) and data (+0x5) ports, its power-on
// values, and the two signal paths the model needs: what the ADC records and what reaches the line out.
//
// Power-on values (register 0x00 puts them back; every other register powers on as 0):
//
// | index | register                   | value |  | index | register                  | value |
// |-------|----------------------------|-------|  |-------|---------------------------|-------|
// | 0x04  | voice (4-bit pairs)        | 0xCC  |  | 0x3A  | microphone                | 0x00  |
// | 0x22  | master (4-bit pairs)       | 0xCC  |  | 0x3B  | PC speaker                | 0x00  |
// | 0x26  | MIDI (4-bit pairs)         | 0xCC  |  | 0x3C  | output switches           | 0x1F  |
// | 0x30  | master left                | 0xC0  |  | 0x3D  | input switches left       | 0x15  |
// | 0x31  | master right               | 0xC0  |  | 0x3E  | input switches right      | 0x0B  |
// | 0x32  | voice left                 | 0xC0  |  | 0x3F  | input gain left           | 0x00  |
// | 0x33  | voice right                | 0xC0  |  | 0x40  | input gain right          | 0x00  |
// | 0x34  | MIDI left                  | 0xC0  |  | 0x41  | output gain left          | 0x00  |
// | 0x35  | MIDI right                 | 0xC0  |  | 0x42  | output gain right         | 0x00  |
// | 0x36  | CD left                    | 0x00  |  | 0x43  | microphone AGC            | 0x00  |
// | 0x37  | CD right                   | 0x00  |  | 0x44  | treble left               | 0x80  |
// | 0x38  | line left                  | 0x00  |  | 0x45  | treble right              | 0x80  |
// | 0x39  | line right                 | 0x00  |  | 0x46  | bass left                 | 0x80  |
//                                                   | 0x47  | bass right                | 0x80  |
// 0x80 (interrupt setup) and 0x81 (DMA setup) hold what the card's setup wrote before the run and are
// read-only here; 0x82 (interrupt status) belongs to the DSP and is answered by the card. The older 4-bit
// registers are plain storage: a save and restore of the register file gives back what was read.
//
// Levels are 5-bit values in bits 7..3: 31 is 0 dB, each step down 2 dB less. The gains are bits 7..6:
// 0, 6, 12 or 18 dB. A signal is scaled once, by the factor of its summed decibels, so that level 22 with
// 18 dB of gain (the program's settings) is exactly 0 dB and passes every sample unchanged, bit for bit.
//
// The model is mono: each source feeds the left and the right side alike, each side is mixed and clipped
// to 16 bits on its own, and the mono result is the mean of the two sides (the same as either side when the
// left and right registers agree, as the program sets them).

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

constexpr uint8_t mixerResetRegister = 0x00;
constexpr uint8_t mixerMasterLeft = 0x30;
constexpr uint8_t mixerMasterRight = 0x31;
constexpr uint8_t mixerCdLeft = 0x36;
constexpr uint8_t mixerCdRight = 0x37;
constexpr uint8_t mixerLineLeft = 0x38;
constexpr uint8_t mixerLineRight = 0x39;
constexpr uint8_t mixerMicrophone = 0x3A;
constexpr uint8_t mixerOutputSwitches = 0x3C;
constexpr uint8_t mixerInputSwitchesLeft = 0x3D;
constexpr uint8_t mixerInputSwitchesRight = 0x3E;
constexpr uint8_t mixerInputGainLeft = 0x3F;
constexpr uint8_t mixerInputGainRight = 0x40;
constexpr uint8_t mixerOutputGainLeft = 0x41;
constexpr uint8_t mixerOutputGainRight = 0x42;
constexpr uint8_t mixerInterruptSetup = 0x80;
constexpr uint8_t mixerDmaSetup = 0x81;
constexpr uint8_t mixerInterruptStatus = 0x82;

// Switch bits (registers 0x3C..0x3E).
constexpr uint8_t switchLineLeft = 0x10;
constexpr uint8_t switchLineRight = 0x08;
constexpr uint8_t switchCdLeft = 0x04;
constexpr uint8_t switchCdRight = 0x02;
constexpr uint8_t switchMicrophone = 0x01;
constexpr uint8_t switchLine = switchLineLeft | switchLineRight;
constexpr uint8_t switchCd = switchCdLeft | switchCdRight;

// Decibels of a level register (31 = 0 dB, 0 = -62 dB) and of a gain register (0, 6, 12, 18 dB).
constexpr int levelDecibels(uint8_t reg) { return 2 * ((reg >> 3) - 31); }
constexpr int gainDecibels(uint8_t reg) { return 6 * (reg >> 6); }
// The amplitude factor of a sum of decibels: exactly 1 at 0 dB.
double decibelFactor(int decibels);

// One block of the three inputs, sample for sample; a null pointer is a silent input.
struct MixerInputs {
  const int16_t* line = nullptr;
  const int16_t* cd = nullptr;
  const int16_t* microphone = nullptr;
};

class CardMixer {
 public:
  CardMixer(uint8_t interruptSetup, uint8_t dmaSetup);

  void reset();
  uint8_t read(uint8_t index) const { return registers_[index]; }
  // Register 0x00 resets the mixer whatever is written; 0x80..0x82 do not change.
  void write(uint8_t index, uint8_t value);

  // The ADC's signal: the sources that the input switches select, each scaled by its level and the input
  // gain, summed and clipped.
  void mixInput(const MixerInputs& inputs, int16_t* out, size_t count) const;
  // The line out: the DSP's playback plus the sources that the output switches route, scaled by the master
  // volume and the output gain (a routed source also by its own level), summed and clipped.
  void mixOutput(const int16_t* playback, const MixerInputs& inputs, int16_t* out, size_t count) const;

 private:
  std::array<uint8_t, 256> registers_{};
  uint8_t interruptSetup_;
  uint8_t dmaSetup_;
};

}  // namespace platform
