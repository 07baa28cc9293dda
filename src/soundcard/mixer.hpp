#pragma once
// The card's mixer: register access through the index and data ports, the copy of the registers that is
// taken at start-up and written back at the end, and the user's source and volume settings.

#include <array>
#include <cstdint>

#include "platform/machine/machine.hpp"
#include "soundcard/card_config.hpp"

namespace soundcard {

inline constexpr uint8_t mixerReset = 0x00;
inline constexpr uint8_t mixerMasterLeft = 0x30;
inline constexpr uint8_t mixerMasterRight = 0x31;
inline constexpr uint8_t mixerMidiLeft = 0x34;
inline constexpr uint8_t mixerMidiRight = 0x35;
inline constexpr uint8_t mixerCdLeft = 0x36;
inline constexpr uint8_t mixerCdRight = 0x37;
inline constexpr uint8_t mixerLineLeft = 0x38;
inline constexpr uint8_t mixerLineRight = 0x39;
inline constexpr uint8_t mixerMicrophone = 0x3A;
inline constexpr uint8_t mixerOutputSwitches = 0x3C;
inline constexpr uint8_t mixerInputSwitchesLeft = 0x3D;
inline constexpr uint8_t mixerInputSwitchesRight = 0x3E;
inline constexpr uint8_t mixerInputGainLeft = 0x3F;
inline constexpr uint8_t mixerInputGainRight = 0x40;
inline constexpr uint8_t mixerOutputGainLeft = 0x41;
inline constexpr uint8_t mixerOutputGainRight = 0x42;
inline constexpr uint8_t mixerMicrophoneAgc = 0x43;
inline constexpr uint8_t mixerInterruptSetup = 0x80;
inline constexpr uint8_t mixerDmaSetup = 0x81;
inline constexpr uint8_t mixerInterruptStatus = 0x82;
inline constexpr uint8_t interruptStatus16Bit = 0x02;

// The signal sources of the run settings and the switch bits each one sets in registers 0x3C..0x3E.
inline constexpr uint8_t sourceLineIn = 0;
inline constexpr uint8_t sourceCd = 1;
inline constexpr uint8_t sourceMicrophone = 2;
inline constexpr uint8_t lineInBits = 0x18;
inline constexpr uint8_t cdBits = 0x06;
inline constexpr uint8_t microphoneBits = 0x01;

// Registers 0x04..0x46, as found at start-up: entry k holds register 0x04 + k.
inline constexpr uint8_t firstSavedMixerRegister = 0x04;
inline constexpr std::size_t savedMixerCount = 67;
using SavedMixer = std::array<uint8_t, savedMixerCount>;

// Each pair of index and data access runs with interrupts held off, so that the card's interrupt handler,
// which reads the interrupt status through the same index port, cannot come in between.
void writeMixer(platform::Machine& machine, const CardConfig& config, uint8_t index, uint8_t value);
uint8_t readMixer(platform::Machine& machine, const CardConfig& config, uint8_t index);

void saveMixerRegisters(platform::Machine& machine, const CardConfig& config, SavedMixer& saved);
void restoreMixerRegisters(platform::Machine& machine, const CardConfig& config, const SavedMixer& saved);

uint8_t sourceBits(uint8_t signalSource);
// Mixer reset, the source switches, the input levels, master, MIDI, the gains and the microphone AGC, in
// that order. Volumes are 5-bit levels.
void applyMixerSettings(platform::Machine& machine, const CardConfig& config, uint8_t signalSource,
                        uint8_t inputVolume, uint8_t outputVolume);

}  // namespace soundcard
