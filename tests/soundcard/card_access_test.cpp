// The elementary card accesses: the setup registers' meaning, the DSP reset and byte ports, and the mixer.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "card_rig.hpp"
#include "soundcard/card_config.hpp"
#include "soundcard/dsp.hpp"
#include "soundcard/mixer.hpp"

namespace soundcard_test {
namespace {

using soundcard::CardConfig;

// Tests the lowest layer of card access on a simulated PC: decoding the setup registers, resetting
// and reading the DSP, and setting, saving and restoring the mixer. The decoders are checked as
// plain tables of values. The DSP and mixer calls go through the ports at the configured base, and
// the results are compared with the card's own state or with a trace of its port writes. A mixer
// access takes two steps, the register index and then the data, so the order of port writes
// matters throughout.
struct IrqCase {
  uint8_t setup;
  std::optional<uint16_t> line;
  uint8_t vector;
};

TEST(CardSetupRegisters, InterruptSetupNamesExactlyOneLine) {
  const std::array<IrqCase, 9> cases{{
      {0x01, 2, 0x0A},
      {0x02, 5, 0x0D},
      {0x04, 7, 0x0F},
      {0x08, 10, 0x72},
      {0x12, 5, 0x0D},  // the upper four bits are ignored
      {0xF4, 7, 0x0F},
      {0x06, std::nullopt, 0},  // two lines
      {0x00, std::nullopt, 0},
      {0x10, std::nullopt, 0},
  }};
  for (const IrqCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "setup 0x" << std::hex << int{c.setup});
    const std::optional<soundcard::IrqSetup> irq = soundcard::irqFromSetup(c.setup);
    // Stops the test on a mismatch, because the block below dereferences c.line whenever irq holds
    // a value.
    ASSERT_EQ(irq.has_value(), c.line.has_value());
    if (irq) {
      EXPECT_EQ(irq->irqLine, *c.line);
      EXPECT_EQ(irq->irqVector, c.vector);
    }
  }
}

// Without an 8-bit channel the dma16 value is only a filler and is not compared.
struct DmaCase {
  uint8_t setup;
  std::optional<uint16_t> dma8;
  uint16_t dma16;
};

TEST(CardSetupRegisters, DmaSetupGivesTheEightAndSixteenBitChannels) {
  // Bit n stands for channel n, with 0, 1 and 3 as 8-bit channels and 5 to 7 as 16-bit ones. 0x41
  // has bits 0 and 6, hence channels 0 and 6; 0x62 has both 5 and 6, so the 16-bit choice falls
  // back to channel 1.
  const std::array<DmaCase, 10> cases{{
      {0x22, 1, 5},
      {0x02, 1, 1},  // no 16-bit channel: 16-bit transfers use the 8-bit one
      {0x41, 0, 6},
      {0x88, 3, 7},
      {0x62, 1, 1},  // two 16-bit channels are none
      {0xE8, 3, 3},
      {0x04, std::nullopt, 0},  // channel 2 is never taken
      {0x23, std::nullopt, 0},  // channels 0 and 1
      {0x20, std::nullopt, 0},
      {0x26, 1, 5},  // bit 2 beside bit 1: channel 1
  }};
  for (const DmaCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "setup 0x" << std::hex << int{c.setup});
    const std::optional<uint16_t> dma8 = soundcard::dma8FromSetup(c.setup);
    ASSERT_EQ(dma8.has_value(), c.dma8.has_value());
    if (dma8) {
      EXPECT_EQ(*dma8, *c.dma8);
      // The 8-bit channel is passed in as the fallback, so it has to be decoded first.
      EXPECT_EQ(soundcard::dma16FromSetup(c.setup, *dma8), c.dma16);
    }
  }
}

TEST(Dsp, ResetFindsTheCardOnlyAtItsOwnPortAndItAnswersItsVersion) {
  platform::PcOptions options;
  options.card.basePort = 0x260;
  options.card.dspMajor = 4;
  options.card.dspMinor = 5;
  platform::Pc pc(options);
  CardConfig config;
  for (uint16_t base : soundcard::probedBasePorts) {
    config.basePort = base;
    // Each probed base must fail except the one where the card was placed.
    EXPECT_EQ(soundcard::resetDsp(pc.machine(), config), base == 0x260) << std::hex << base;
  }
  // The loop leaves the last probed base in config, so the card's own port has to be set again.
  config.basePort = 0x260;
  // Command 0xE1 asks for the version; the major number comes first and the minor second, so the
  // two reads cannot change places.
  soundcard::writeDsp(pc.machine(), config, 0xE1);
  EXPECT_EQ(soundcard::readDsp(pc.machine(), config), 4);
  EXPECT_EQ(soundcard::readDsp(pc.machine(), config), 5);
}

TEST(Dsp, ResetWithdrawsAPendingInterrupt) {
  CardRig rig;
  soundcard::writeDsp(rig.machine, rig.state.config, 0xF3);  // force a 16-bit interrupt
  // Shows that an interrupt really is pending, without which the check after the reset would prove
  // nothing.
  EXPECT_NE(rig.pc.card().interruptStatus(), 0);
  ASSERT_TRUE(soundcard::resetDsp(rig.machine, rig.state.config));
  EXPECT_EQ(rig.pc.card().interruptStatus(), 0);
}

TEST(Mixer, ReadAndWriteReachTheRegisterAndKeepTheInterruptFlagAsFound) {
  CardRig rig;
  // Both flag states are needed: code that simply enabled interrupts at its end would pass with
  // the first alone. The values differ too, so the second read cannot succeed on what the first
  // round left.
  for (bool enabled : {true, false}) {
    if (enabled) {
      rig.machine.enableInterrupts();
    } else {
      rig.machine.disableInterrupts();
    }
    soundcard::writeMixer(rig.machine, rig.state.config, 0x44, enabled ? 0x60 : 0x70);
    EXPECT_EQ(rig.machine.interruptsEnabled(), enabled);
    EXPECT_EQ(soundcard::readMixer(rig.machine, rig.state.config, 0x44), enabled ? 0x60 : 0x70);
    EXPECT_EQ(rig.machine.interruptsEnabled(), enabled);
  }
  EXPECT_EQ(rig.pc.card().mixer().read(0x44), 0x70);
  EXPECT_EQ(soundcard::readMixer(rig.machine, rig.state.config, 0x81), 0x22);
}

// The (index, data) pairs the card's mixer received.
std::vector<std::pair<uint8_t, uint8_t>> mixerWritesOf(CardRig& rig, uint8_t source, uint8_t input, uint8_t output) {
  std::vector<std::pair<uint8_t, uint8_t>> writes;
  // A data write does not name its register, so the tracer remembers the last index written and
  // pairs it with the data that follows.
  uint8_t index = 0;
  const uint16_t base = rig.state.config.basePort;
  rig.machine.ports().setTracer([&](const platform::PortAccess& access) {
    if (!access.isWrite) return;
    if (access.port == base + soundcard::mixerIndexPort) index = access.value;
    if (access.port == base + soundcard::mixerDataPort) writes.emplace_back(index, access.value);
  });
  soundcard::applyMixerSettings(rig.machine, rig.state.config, source, input, output);
  // The tracer refers to this function's local variables, so it must be removed before they go out
  // of scope.
  rig.machine.ports().setTracer({});
  return writes;
}

// The first three fields are the arguments of applyMixerSettings, the last three the register
// values expected from them.
struct SettingsCase {
  uint8_t source;
  uint8_t inputVolume;
  uint8_t outputVolume;
  uint8_t bits;
  uint8_t inputLevel;
  uint8_t outputLevel;
};

TEST(Mixer, ApplySettingsWritesItsRegistersInOrder) {
  // A level is the low five bits of the volume shifted left by three: 22 gives 0xB0, while 0x3F is
  // cut to 31 and gives 0xF8, and 0x21 is cut to 1 and gives 0x08.
  const std::array<SettingsCase, 4> cases{{
      {soundcard::sourceLineIn, 22, 22, 0x18, 0xB0, 0xB0},
      {soundcard::sourceCd, 31, 0, 0x06, 0xF8, 0x00},
      {soundcard::sourceMicrophone, 1, 30, 0x01, 0x08, 0xF0},
      {soundcard::sourceLineIn, 0x3F, 0x21, 0x18, 0xF8, 0x08},  // only five bits of a volume count
  }};
  // One card serves all the cases, so each starts from the registers the case before it left.
  CardRig rig;
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "source " << int{c.source} << " volumes " << int{c.inputVolume} << ", "
                                    << int{c.outputVolume});
    // Register 0 resets the mixer, so it has to lead: written later, it would undo the settings
    // before it. Comparing whole lists also catches a write that is missing, doubled or out of
    // place.
    const std::vector<std::pair<uint8_t, uint8_t>> expected{
        {0x00, c.bits},        {0x3C, c.bits},        {0x3D, c.bits},        {0x3E, c.bits},
        {0x36, c.inputLevel},  {0x37, c.inputLevel},  {0x38, c.inputLevel},  {0x39, c.inputLevel},
        {0x3A, c.inputLevel},  {0x30, c.outputLevel}, {0x31, c.outputLevel}, {0x34, 0},
        {0x35, 0},             {0x3F, 0xC0},          {0x40, 0xC0},          {0x41, 0xC0},
        {0x42, 0xC0},          {0x43, 0}};
    EXPECT_EQ(mixerWritesOf(rig, c.source, c.inputVolume, c.outputVolume), expected);
    // The reset came first: what the program does not set is at its power-on value.
    EXPECT_EQ(rig.pc.card().mixer().read(0x32), 0xC0);
  }
}

TEST(Mixer, SaveAndRestoreGiveBackEveryRegisterAsFound) {
  CardRig rig;
  const CardConfig& config = rig.state.config;
  // As some other program left the mixer, also in registers this one never writes (0x04, 0x22, 0x44..0x46).
  std::array<uint8_t, soundcard::savedMixerCount> found{};
  for (size_t k = 0; k < found.size(); ++k) {
    // Gives each register a different value, 0x5A for the first and 0x47 for the second, so that a
    // restore into the wrong register would show.
    found[k] = static_cast<uint8_t>(0x5A ^ (k * 29));
    // Entry k belongs to register 0x04 + k, so 0x44 is entry 64; saving and restoring use the same
    // offset.
    soundcard::writeMixer(rig.machine, config, static_cast<uint8_t>(0x04 + k), found[k]);
  }
  soundcard::saveMixerRegisters(rig.machine, config, rig.state.savedMixer);
  EXPECT_EQ(rig.state.savedMixer, found);

  // Resets and rewrites the mixer after the save, so that the restore has real changes to undo.
  soundcard::applyMixerSettings(rig.machine, config, soundcard::sourceMicrophone, 5, 9);
  soundcard::writeMixer(rig.machine, config, 0x3C, 0);
  soundcard::restoreMixerRegisters(rig.machine, config, rig.state.savedMixer);
  for (size_t k = 0; k < found.size(); ++k) {
    EXPECT_EQ(rig.pc.card().mixer().read(static_cast<uint8_t>(0x04 + k)), found[k]) << "register " << 0x04 + k;
  }
}

}  // namespace
}  // namespace soundcard_test
