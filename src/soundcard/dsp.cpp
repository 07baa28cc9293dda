#include "soundcard/dsp.hpp"

namespace soundcard {

namespace {

uint16_t port(const CardConfig& config, uint16_t offset) { return static_cast<uint16_t>(config.basePort + offset); }

// The DSP needs at least 3 microseconds of reset pulse, and an empty loop of 512 turns takes no time on a
// fast processor. Each turn therefore reads the DSP's write-buffer status, which changes nothing at the card
// and costs one ISA bus cycle of about a microsecond: the pulse lasts some 512 microseconds on any machine.
void holdResetPulse(platform::Machine& machine, const CardConfig& config) {
  for (uint16_t turn = 0; turn < resetPulseIterations; ++turn) machine.in8(port(config, dspWritePort));
}

}  // namespace

bool resetDsp(platform::Machine& machine, const CardConfig& config) {
  machine.out8(port(config, dspResetPort), 1);
  holdResetPulse(machine, config);
  machine.out8(port(config, dspResetPort), 0);
  // Every pass counts, whether data was ready or not; a byte other than 0xAA is dropped.
  for (uint32_t pass = 0; pass < resetAnswerPolls; ++pass) {
    if ((machine.in8(port(config, dspReadStatusPort)) & dspStatusBit) != 0 &&
        machine.in8(port(config, dspReadDataPort)) == dspResetAnswer) {
      return true;
    }
  }
  return false;
}

// The waits have no time limit, as the card always answers after a successful reset. A turn that finds the
// DSP busy is a poll point, as a busy loop with interrupts enabled is on the PC, so that a request to end the
// run still gets through should the card never become ready.
void writeDsp(platform::Machine& machine, const CardConfig& config, uint8_t value) {
  while ((machine.in8(port(config, dspWritePort)) & dspStatusBit) != 0) machine.poll();
  machine.out8(port(config, dspWritePort), value);
}

uint8_t readDsp(platform::Machine& machine, const CardConfig& config) {
  while ((machine.in8(port(config, dspReadStatusPort)) & dspStatusBit) == 0) machine.poll();
  return machine.in8(port(config, dspReadDataPort));
}

}  // namespace soundcard
