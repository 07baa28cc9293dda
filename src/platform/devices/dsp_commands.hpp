#pragma once
// The DSP commands the card model answers (DSP 4.xx), and how many parameter bytes follow each one. A command
// the model does not know is ignored and takes no parameters.

#include <cstdint>
#include <optional>

namespace platform {

constexpr uint8_t dspTimeConstant = 0x40;      // 1 byte
constexpr uint8_t dspOutputRate = 0x41;        // rate high, rate low
constexpr uint8_t dspInputRate = 0x42;         // rate high, rate low
constexpr uint8_t dspBlockSize = 0x48;         // length low, length high
constexpr uint8_t dspPause8 = 0xD0;
constexpr uint8_t dspSpeakerOn = 0xD1;
constexpr uint8_t dspSpeakerOff = 0xD3;
constexpr uint8_t dspContinue8 = 0xD4;
constexpr uint8_t dspPause16 = 0xD5;
constexpr uint8_t dspContinue16 = 0xD6;
constexpr uint8_t dspSpeakerStatus = 0xD8;     // answers 0xFF (on) or 0x00
constexpr uint8_t dspExitAutoInit16 = 0xD9;
constexpr uint8_t dspExitAutoInit8 = 0xDA;
constexpr uint8_t dspIdentify = 0xE0;          // 1 byte; answers its complement
constexpr uint8_t dspVersion = 0xE1;           // answers major, minor
constexpr uint8_t dspWriteTest = 0xE4;         // 1 byte
constexpr uint8_t dspReadTest = 0xE8;          // answers the byte of 0xE4
constexpr uint8_t dspForceInterrupt8 = 0xF2;
constexpr uint8_t dspForceInterrupt16 = 0xF3;

// The byte that the DSP answers after a reset.
constexpr uint8_t dspResetAnswer = 0xAA;

// Transfers: 0xB0..0xBF move 16-bit samples, 0xC0..0xCF 8-bit ones; then a mode byte and the length in
// samples - 1, low byte first.
constexpr uint8_t dspTransferInput = 0x08;     // bit 3: the ADC records; clear: the DAC plays
constexpr uint8_t dspTransferAutoInit = 0x04;  // bit 2: the block repeats until paused, exited or reset
constexpr uint8_t dspModeSigned = 0x10;        // mode byte bit 4; bit 5 (stereo) is not modelled

struct DspTransferCommand {
  bool input = false;
  bool sixteenBit = false;
  bool autoInit = false;
};

std::optional<DspTransferCommand> decodeTransferCommand(uint8_t command);
uint8_t dspParameterCount(uint8_t command);

}  // namespace platform
