#include "soundcard/mixer.hpp"

#include <initializer_list>

namespace soundcard {

namespace {

uint16_t port(const CardConfig& config, uint16_t offset) { return static_cast<uint16_t>(config.basePort + offset); }

// The mixer wants a moment between its index and its data; two reads of the DSP's write-buffer status, which
// change nothing, give it two bus cycles.
void mixerPause(platform::Machine& machine, const CardConfig& config) {
  machine.in8(port(config, dspWritePort));
  machine.in8(port(config, dspWritePort));
}

// The processor's PUSHF/CLI ... POPF: an interrupt handler calls these with interrupts already off and gets
// them back off; the foreground gets them back on, which lets a waiting interrupt in.
bool holdInterrupts(platform::Machine& machine) {
  const bool wereEnabled = machine.interruptsEnabled();
  machine.disableInterrupts();
  return wereEnabled;
}

void releaseInterrupts(platform::Machine& machine, bool wereEnabled) {
  if (wereEnabled) machine.enableInterrupts();
}

}  // namespace

void writeMixer(platform::Machine& machine, const CardConfig& config, uint8_t index, uint8_t value) {
  const bool wereEnabled = holdInterrupts(machine);
  machine.out8(port(config, mixerIndexPort), index);
  mixerPause(machine, config);
  machine.out8(port(config, mixerDataPort), value);
  releaseInterrupts(machine, wereEnabled);
}

uint8_t readMixer(platform::Machine& machine, const CardConfig& config, uint8_t index) {
  const bool wereEnabled = holdInterrupts(machine);
  machine.out8(port(config, mixerIndexPort), index);
  mixerPause(machine, config);
  const uint8_t value = machine.in8(port(config, mixerDataPort));
  releaseInterrupts(machine, wereEnabled);
  return value;
}

void saveMixerRegisters(platform::Machine& machine, const CardConfig& config, SavedMixer& saved) {
  for (std::size_t k = 0; k < savedMixerCount; ++k) {
    saved[k] = readMixer(machine, config, static_cast<uint8_t>(firstSavedMixerRegister + k));
  }
}

void restoreMixerRegisters(platform::Machine& machine, const CardConfig& config, const SavedMixer& saved) {
  for (std::size_t k = 0; k < savedMixerCount; ++k) {
    writeMixer(machine, config, static_cast<uint8_t>(firstSavedMixerRegister + k), saved[k]);
  }
}

uint8_t sourceBits(uint8_t signalSource) {
  switch (signalSource) {
    case sourceCd:
      return cdBits;
    case sourceMicrophone:
      return microphoneBits;
    default:
      return lineInBits;
  }
}

void applyMixerSettings(platform::Machine& machine, const CardConfig& config, uint8_t signalSource,
                        uint8_t inputVolume, uint8_t outputVolume) {
  const uint8_t source = sourceBits(signalSource);
  const auto inputLevel = static_cast<uint8_t>((inputVolume & 31) * 8);
  const auto outputLevel = static_cast<uint8_t>((outputVolume & 31) * 8);
  // Any value resets the mixer; the source bits are what happens to be at hand.
  writeMixer(machine, config, mixerReset, source);
  for (uint8_t index : {mixerOutputSwitches, mixerInputSwitchesLeft, mixerInputSwitchesRight}) {
    writeMixer(machine, config, index, source);
  }
  for (uint8_t index : {mixerCdLeft, mixerCdRight, mixerLineLeft, mixerLineRight, mixerMicrophone}) {
    writeMixer(machine, config, index, inputLevel);
  }
  writeMixer(machine, config, mixerMasterLeft, outputLevel);
  writeMixer(machine, config, mixerMasterRight, outputLevel);
  writeMixer(machine, config, mixerMidiLeft, 0);
  writeMixer(machine, config, mixerMidiRight, 0);
  for (uint8_t index : {mixerInputGainLeft, mixerInputGainRight, mixerOutputGainLeft, mixerOutputGainRight}) {
    writeMixer(machine, config, index, 0xC0);
  }
  writeMixer(machine, config, mixerMicrophoneAgc, 0);
}

}  // namespace soundcard
