/*
 * Checks the sound card from the program's side: the reset handshake, DSP commands, mixer
 * registers, interrupt routing, and recording and playback by DMA. Transfer tests go through
 * TransferFixture, which sets up the DMA channel, sends the command bytes and yields the number of
 * the first sample; the expected interrupt times and buffer contents follow from that number.
 * Samples are numbered from machine time zero, and the known source gives a value computed from
 * the number, so a buffer shows when its samples were taken. The channel has to be programmed
 * before the command that starts the DSP.
 */
#include "platform/devices/sound_card.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/devices/card_rig.hpp"

namespace {

using devices_test::CardRig;
using devices_test::knownSample;
using platform::countAtTime;
using platform::Nanoseconds;
using platform::SoundCardConfig;
using platform::timeOfCount;

constexpr uint32_t rate = platform::cardSampleRate;

TEST(SoundCardResetTest, AnswerComesAFewMicrosecondsAfterALongEnoughPulse) {
  struct PulseCase {
    Nanoseconds pulse;
    bool answers;
  };
  for (const PulseCase& c : {PulseCase{1'000, false}, PulseCase{2'000, false}, PulseCase{3'000, true},
                             PulseCase{50'000, true}}) {
    SCOPED_TRACE(c.pulse);
    CardRig rig;
    rig.out(0x6, 1);
    // The OUT that ends the pulse takes a bus cycle itself, so the clock stops one short and the
    // reset line is high for exactly c.pulse.
    rig.machine.clock().advanceTo(rig.machine.now() + c.pulse - platform::busCycle);
    rig.out(0x6, 0);
    const Nanoseconds released = rig.machine.now();
    Nanoseconds answeredAt = -1;
    // Each status read moves the clock, so the loop passes time while it polls; the bound ends it
    // for pulses too short to be answered.
    for (int pass = 0; pass < 100 && answeredAt < 0; ++pass) {
      if ((rig.in(0xE) & 0x80) != 0) answeredAt = rig.machine.now();
    }
    if (!c.answers) {
      EXPECT_LT(answeredAt, 0);
      continue;
    }
    EXPECT_EQ(answeredAt, released + platform::SoundCard::resetAnswerDelay);
    EXPECT_EQ(rig.in(0xA), 0xAA);
    EXPECT_EQ(rig.in(0xE) & 0x80, 0) << "one answer only";
  }
}

TEST(SoundCardResetTest, ProbeFindsTheCardAtItsBasePortOnly) {
  for (const uint16_t cardBase : {0x220, 0x240, 0x260, 0x280}) {
    SCOPED_TRACE(cardBase);
    CardRig rig{SoundCardConfig{.basePort = cardBase}};
    std::vector<uint16_t> found;
    for (const uint16_t candidate : {0x220, 0x240, 0x260, 0x280}) {
      // Only the rig's port helpers move to the candidate; the card stays at cardBase, so the
      // resets at other bases must go unanswered.
      rig.base = candidate;
      if (rig.resetDsp()) found.push_back(candidate);
    }
    EXPECT_EQ(found, std::vector<uint16_t>{cardBase});
  }
}

TEST(SoundCardResetTest, AbsentCardClaimsNoPorts) {
  CardRig rig{SoundCardConfig{.present = false}};
  for (uint16_t offset = 0; offset < 16; ++offset) EXPECT_EQ(rig.in(offset), 0xFF);
  EXPECT_FALSE(rig.machine.ports().isClaimed(0x22C));
  EXPECT_FALSE(rig.resetDsp());
}

TEST(SoundCardDspTest, VersionAndSmallCommands) {
  for (const auto& [major, minor] : {std::pair<uint8_t, uint8_t>{4, 13}, {3, 2}, {4, 5}}) {
    CardRig rig{SoundCardConfig{.dspMajor = major, .dspMinor = minor}};
    ASSERT_TRUE(rig.resetDsp());
    rig.writeDsp(0xE1);
    EXPECT_EQ(rig.readDsp(), major);
    EXPECT_EQ(rig.readDsp(), minor);
  }
  CardRig rig;
  ASSERT_TRUE(rig.resetDsp());
  // Rates come high byte first: 0x1800 is 6144 for input, 0x2B11 is 11025 for output. The two are
  // kept apart.
  rig.writeDsp(0x42);
  rig.writeDsp(0x18);
  rig.writeDsp(0x00);
  rig.writeDsp(0x41);
  rig.writeDsp(0x2B);
  rig.writeDsp(0x11);
  EXPECT_EQ(rig.card->inputRate(), 6144);
  EXPECT_EQ(rig.card->outputRate(), 11025);
  rig.writeDsp(0x77);  // unknown: ignored, takes no parameters
  // 0xE0 answers with its parameter inverted, 0x5A giving 0xA5. Had 0x77 taken a parameter, it
  // would have swallowed this byte.
  rig.writeDsp(0xE0);
  rig.writeDsp(0x5A);
  EXPECT_EQ(rig.readDsp(), 0xA5);
  rig.writeDsp(0xE4);
  rig.writeDsp(0x3C);
  rig.writeDsp(0xE8);
  EXPECT_EQ(rig.readDsp(), 0x3C);
  EXPECT_EQ(rig.in(0xC) & 0x80, 0) << "ready for the next byte";
}

TEST(SoundCardMixerTest, RegistersThroughThePorts) {
  CardRig rig{SoundCardConfig{.interruptSetup = 0x12, .dmaSetup = 0x62}};
  EXPECT_EQ(rig.readMixer(0x3C), 0x1F);
  EXPECT_EQ(rig.readMixer(0x3D), 0x15);
  EXPECT_EQ(rig.readMixer(0x3E), 0x0B);
  EXPECT_EQ(rig.readMixer(0x30), 0xC0);
  EXPECT_EQ(rig.readMixer(0x80), 0x12);
  EXPECT_EQ(rig.readMixer(0x81), 0x62);
  EXPECT_EQ(rig.readMixer(0x82), 0x00);
  rig.writeMixer(0x80, 0x01);
  rig.writeMixer(0x81, 0x01);
  rig.writeMixer(0x82, 0xFF);
  EXPECT_EQ(rig.readMixer(0x80), 0x12) << "the setup registers are read-only here";
  EXPECT_EQ(rig.readMixer(0x81), 0x62);
  EXPECT_EQ(rig.readMixer(0x82), 0x00);
  rig.out(0x4, 0x38);
  EXPECT_EQ(rig.in(0x4), 0x38) << "the index reads back";

  // The program's save and restore of 0x04..0x46 around its own settings.
  std::vector<uint8_t> saved;
  // 67 registers from 0x04 end at 0x46, so the setup registers from 0x80 on stay out of the round
  // trip.
  for (int k = 0; k < 67; ++k) saved.push_back(rig.readMixer(static_cast<uint8_t>(0x04 + k)));
  rig.applyMixerSettings(0x01, 5, 9);
  EXPECT_EQ(rig.readMixer(0x3A), 5 * 8);
  for (int k = 0; k < 67; ++k) rig.writeMixer(static_cast<uint8_t>(0x04 + k), saved[k]);
  for (int k = 0; k < 67; ++k) EXPECT_EQ(rig.readMixer(static_cast<uint8_t>(0x04 + k)), saved[k]) << k;
}

TEST(SoundCardMixerTest, InterruptStatusAndAcknowledgePorts) {
  CardRig rig;
  ASSERT_TRUE(rig.resetDsp());
  // 0xF2 raises the 8-bit interrupt, status bit 0, and 0xF3 the 16-bit one, bit 1. Reading offset
  // 0xE clears the first and 0xF the second, each leaving the other pending.
  rig.writeDsp(0xF2);
  EXPECT_EQ(rig.readMixer(0x82), 0x01);
  rig.writeDsp(0xF3);
  EXPECT_EQ(rig.readMixer(0x82), 0x03);
  rig.in(0xE);
  EXPECT_EQ(rig.readMixer(0x82), 0x02);
  rig.in(0xF);
  EXPECT_EQ(rig.readMixer(0x82), 0x00);
  rig.writeDsp(0xF3);
  ASSERT_TRUE(rig.resetDsp());
  EXPECT_EQ(rig.readMixer(0x82), 0x00) << "a reset withdraws the interrupt";
}

struct SetupCase {
  uint8_t interruptSetup;
  int line;  // -1: none
  uint8_t vector;
};

TEST(SoundCardInterruptTest, SetupRegisterChoosesTheLine) {
  const std::vector<SetupCase> cases = {
      {0x02, 5, 0x0D}, {0x12, 5, 0x0D}, {0x04, 7, 0x0F}, {0x08, 10, 0x72}, {0x01, 9, 0x0A}, {0x06, -1, 0}, {0x00, -1, 0},
  };
  for (const SetupCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.interruptSetup));
    CardRig rig{SoundCardConfig{.interruptSetup = c.interruptSetup}};
    EXPECT_EQ(rig.card->interruptLine().value_or(0xFF), c.line < 0 ? 0xFF : c.line);
    if (c.line < 0) continue;
    int calls = 0;
    // For "IRQ 2" the handler sits in vector 0x0A and the BIOS passes line 9 on to it.
    rig.machine.setVector(c.vector, [&] {
      ++calls;
      rig.acknowledgeAndEnd(c.line == 9 ? 2 : static_cast<uint8_t>(c.line));
    });
    rig.setIrqMasked(static_cast<uint8_t>(c.line), false);
    if (c.line >= 8) rig.setIrqMasked(2, false);
    ASSERT_TRUE(rig.resetDsp());
    rig.writeDsp(0xF2);
    rig.machine.poll();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(rig.readMixer(0x82), 0);
    EXPECT_EQ(rig.interrupts.inServiceRegister(false), 0);
    EXPECT_EQ(rig.interrupts.inServiceRegister(true), 0);
  }
}

// ---- Transfers ----

struct PathCase {
  std::string name;
  uint8_t dmaSetup;
  uint8_t channel;  // the DMA channel the program programs
};

// The low four bits of dmaSetup name byte channels, bit n for channel n, and the high four word
// channels: 0x22 offers 1 and 5. Tests pick entries by position ([0] is a word path, [2] a byte
// path), so new cases belong at the end.
const std::vector<PathCase> sixteenBitPaths = {
    {"word channel 5", 0x22, 5},
    {"word channel 7", 0x82, 7},
    {"byte channel 1, two bytes a sample", 0x02, 1},
    {"byte channel 3 when the program chose it", 0x28, 3},
};

struct TransferFixture {
  explicit TransferFixture(const PathCase& path, platform::AudioSource* line = nullptr,
                           platform::AudioSink* output = nullptr)
      : rig(SoundCardConfig{.dmaSetup = path.dmaSetup, .lineIn = line, .output = output}), channel(path.channel) {
    EXPECT_TRUE(rig.resetDsp());
    rig.applyMixerSettings(0x18);
    // The time is noted before the hook runs, and the hook runs before the acknowledgement, so it
    // sees the interrupt still pending. The handler captures this, so a fixture must stay where it
    // was built.
    rig.machine.setVector(0x0D, [this] {
      interruptTimes.push_back(rig.machine.now());
      onInterrupt();
      rig.acknowledgeAndEnd(5);
    });
  }
  // Word channels count 16-bit units and byte channels bytes: 300 samples are 300 units on channel
  // 5 and 600 on channel 1.
  uint32_t units(uint32_t samples) const { return channel >= 4 ? samples : 2 * samples; }
  // Programs the DMA channel and sends the DSP's commands as the program's start operations do; returns the
  // first sample of the transfer: the one whose period runs when the command is complete.
  uint64_t start(uint8_t dmaMode, uint32_t physical, uint32_t dmaSamples, std::vector<uint8_t> commands) {
    rig.machine.disableInterrupts();
    // The DMA channel comes before the DSP bytes because the last byte starts the transfer, and
    // samples that find the channel masked are dropped.
    rig.programDma(channel, dmaMode, physical, units(dmaSamples));
    for (uint8_t byte : commands) rig.writeDsp(byte);
    const uint64_t first = countAtTime(rig.machine.now(), rate);
    rig.setIrqMasked(5, false);
    rig.machine.enableInterrupts();
    return first;
  }
  // Does not return if the interrupts do not come, for instance with the line masked.
  void waitForInterrupts(size_t n) {
    while (interruptTimes.size() < n) rig.machine.idle();
  }
  std::vector<int16_t> samplesAt(uint32_t physical, size_t count) {
    std::vector<int16_t> samples(count);
    rig.machine.memory().copyOut(physical, samples.data(), 2 * count);
    return samples;
  }

  CardRig rig;
  uint8_t channel;
  std::vector<Nanoseconds> interruptTimes;
  // A do-nothing default, since calling an empty std::function throws.
  std::function<void()> onInterrupt = [] {};
};

std::vector<int16_t> knownRun(uint64_t first, size_t count) {
  std::vector<int16_t> samples(count);
  for (size_t i = 0; i < count; ++i) samples[i] = knownSample(first + i);
  return samples;
}

TEST(SoundCardCaptureTest, AutoInitHalvesAlternateAndInterruptOnTime) {
  for (const PathCase& path : sixteenBitPaths) {
    SCOPED_TRACE(path.name);
    devices_test::KnownSource line;
    TransferFixture f{path, &line};
    const uint32_t buffer = f.rig.machine.memory().place(1024, 131072)->physical();
    std::vector<std::vector<int16_t>> halves;
    // The half just filled alternates: interrupt 1 copies from offset 0, interrupt 2 from byte
    // 512, that is sample 256. It is copied in the handler, before the DSP comes round to it
    // again.
    f.onInterrupt = [&] { halves.push_back(f.samplesAt(buffer + 512 * (halves.size() % 2), 256)); };
    f.rig.machine.clock().advanceTo(77'777'777);  // the capture starts in the middle of the input
    // The DMA buffer holds 512 samples but the block length is 0x00FF + 1 = 256, so an interrupt
    // comes at each half. The DMA mode 0x54 restarts the channel by itself at the end of the
    // buffer.
    const uint64_t first = f.start(0x54, buffer, 512, {0x42, 0x18, 0x00, 0xBE, 0x10, 0xFF, 0x00});
    EXPECT_EQ(f.rig.card->transferChannel(), path.channel);
    f.waitForInterrupts(7);
    for (size_t h = 0; h < 7; ++h) {
      EXPECT_EQ(f.interruptTimes[h], timeOfCount(first + 256 * (h + 1), rate)) << "half " << h;
      EXPECT_EQ(halves[h], knownRun(first + 256 * h, 256)) << "half " << h;
    }
    EXPECT_EQ(f.rig.card->droppedSamples(), 0u);
  }
}

TEST(SoundCardCaptureTest, SingleCycleRecordingStopsAfterOneBlock) {
  for (const PathCase& path : sixteenBitPaths) {
    SCOPED_TRACE(path.name);
    devices_test::KnownSource line;
    TransferFixture f{path, &line};
    const uint32_t buffer = f.rig.machine.memory().place(1000, 131072)->physical();
    // Masks the channel from the handler: the low two bits name it within its controller and
    // adding 4 sets the mask, so channels 5 and 1 both send 5, to different ports.
    f.onInterrupt = [&] { f.rig.machine.out8(path.channel >= 4 ? 0xD4 : 0x0A, (path.channel & 3) + 4); };
    // Length 300 - 1 = 0x012B.
    const uint64_t first = f.start(0x44, buffer, 300, {0x42, 0x18, 0x00, 0xB8, 0x10, 0x2B, 0x01});
    f.waitForInterrupts(1);
    EXPECT_EQ(f.interruptTimes[0], timeOfCount(first + 300, rate));
    EXPECT_FALSE(f.rig.card->transferRunning());
    f.rig.machine.clock().advanceTo(f.rig.machine.now() + platform::nanosecondsPerSecond);
    f.rig.machine.poll();
    EXPECT_EQ(f.interruptTimes.size(), 1u);
    EXPECT_EQ(f.samplesAt(buffer, 300), knownRun(first, 300));
    EXPECT_EQ(f.samplesAt(buffer + 600, 200), std::vector<int16_t>(200, 0)) << "nothing past the block";
  }
}

TEST(SoundCardCaptureTest, UnsignedAndEightBitCaptureFormats) {
  devices_test::ConstantSource line{-12345};
  TransferFixture f{sixteenBitPaths[0], &line};
  const uint32_t buffer = f.rig.machine.memory().place(64, 131072)->physical();
  f.start(0x44, buffer, 4, {0xB8, 0x00, 0x03, 0x00});  // 16-bit unsigned
  f.waitForInterrupts(1);
  EXPECT_EQ(f.rig.machine.memory().read16(buffer), static_cast<uint16_t>(-12345 + 32768));
  // 8-bit input always takes the byte channel: the top eight bits, offset by 128 when unsigned.
  f.rig.programDma(1, 0x44, buffer + 32, 2);
  f.rig.writeDsp(0xC8);
  f.rig.writeDsp(0x00);
  f.rig.writeDsp(0x01);
  f.rig.writeDsp(0x00);
  f.waitForInterrupts(2);
  // -12345 >> 8 rounds down to -49, and 128 more gives 79.
  EXPECT_EQ(f.rig.machine.memory().read8(buffer + 32), static_cast<uint8_t>((-12345 >> 8) + 128));
  EXPECT_EQ(f.rig.card->transferChannel(), 1);
}

TEST(SoundCardCaptureTest, PauseStopsInterruptsAndContinueGoesOnMidBlock) {
  devices_test::KnownSource line;
  TransferFixture f{sixteenBitPaths[0], &line};
  const uint32_t buffer = f.rig.machine.memory().place(1024, 131072)->physical();
  const uint64_t first = f.start(0x54, buffer, 512, {0x42, 0x18, 0x00, 0xBE, 0x10, 0xFF, 0x00});
  f.waitForInterrupts(2);
  // pauseMonitor, 100 samples into the third block.
  f.rig.machine.clock().advanceTo(timeOfCount(first + 512 + 100, rate) - 3 * platform::busCycle);
  // The line is masked first so that no block end interrupts the sequence; the three cycles taken
  // off above allow for the port accesses before the pause takes hold.
  f.rig.setIrqMasked(5, true);
  f.rig.writeDsp(0xD5);
  f.rig.machine.out8(0xD4, 0x05);
  EXPECT_TRUE(f.rig.card->transferPaused());
  const std::vector<int16_t> before = f.samplesAt(buffer, 512);
  f.rig.machine.clock().advanceTo(f.rig.machine.now() + platform::nanosecondsPerSecond);
  f.rig.machine.poll();
  EXPECT_EQ(f.interruptTimes.size(), 2u);
  EXPECT_EQ(f.samplesAt(buffer, 512), before) << "nothing moves while paused";
  EXPECT_EQ(f.rig.readMixer(0x82), 0);

  // Going on, the DMA channel is opened before the DSP continues; the other way round the first
  // samples could be dropped.
  f.rig.machine.out8(0xD4, 0x01);
  f.rig.setIrqMasked(5, false);
  f.rig.writeDsp(0xD6);
  const uint64_t resumed = countAtTime(f.rig.machine.now(), rate);
  f.waitForInterrupts(3);
  // The pause came 100 samples into a block of 256, so 156 remain, counted from the resumed
  // sample.
  EXPECT_EQ(f.interruptTimes[2], timeOfCount(resumed + 256 - 100, rate));
  EXPECT_EQ(f.samplesAt(buffer, 100), knownRun(first + 512, 100));
  // Byte 200 is sample 100: the block goes on in memory without a gap, although the input moved on
  // meanwhile.
  EXPECT_EQ(f.samplesAt(buffer + 200, 156), knownRun(resumed, 156));
}

TEST(SoundCardCaptureTest, MaskedChannelDropsSamplesAndTheDspGoesOn) {
  devices_test::KnownSource line;
  TransferFixture f{sixteenBitPaths[0], &line};
  const uint32_t buffer = f.rig.machine.memory().place(1024, 131072)->physical();
  f.start(0x54, buffer, 512, {0x42, 0x18, 0x00, 0xBE, 0x10, 0xFF, 0x00});
  f.rig.machine.out8(0xD4, 0x05);
  f.waitForInterrupts(3);
  // The DSP counts the block length whether or not the samples get through: three blocks of 256
  // lose 768.
  EXPECT_EQ(f.rig.card->droppedSamples(), 3u * 256);
  EXPECT_EQ(f.samplesAt(buffer, 512), std::vector<int16_t>(512, 0));
}

TEST(SoundCardCaptureTest, ResetStopsTheTransfer) {
  devices_test::KnownSource line;
  TransferFixture f{sixteenBitPaths[0], &line};
  const uint32_t buffer = f.rig.machine.memory().place(1024, 131072)->physical();
  f.start(0x54, buffer, 512, {0x42, 0x18, 0x00, 0xBE, 0x10, 0xFF, 0x00});
  f.waitForInterrupts(1);
  f.rig.setIrqMasked(5, true);
  ASSERT_TRUE(f.rig.resetDsp());
  EXPECT_FALSE(f.rig.card->transferRunning());
  f.rig.setIrqMasked(5, false);
  f.rig.machine.clock().advanceTo(f.rig.machine.now() + platform::nanosecondsPerSecond);
  f.rig.machine.poll();
  EXPECT_EQ(f.interruptTimes.size(), 1u);
}

// ---- Playback and the output ----

struct PlaybackCase {
  std::string name;
  PathCase path;
  std::vector<uint8_t> command;  // the transfer command and its mode byte
  bool eightBit;
};

TEST(SoundCardPlaybackTest, PlaysMemoryToTheOutputAndInterruptsAtTheEnd) {
  const std::vector<PlaybackCase> cases = {
      {"16-bit over word channel 5", sixteenBitPaths[0], {0xB0, 0x10}, false},
      {"16-bit over byte channel 1", sixteenBitPaths[2], {0xB0, 0x10}, false},
      {"8-bit unsigned prompt over byte channel 1", sixteenBitPaths[2], {0xC0, 0x00}, true},
  };
  constexpr uint32_t samples = 700;
  for (const PlaybackCase& c : cases) {
    SCOPED_TRACE(c.name);
    devices_test::RecordingSink sink;
    TransferFixture f{c.path, nullptr, &sink};
    f.rig.writeMixer(0x3C, 0);  // the input is muted while a pattern plays
    const uint32_t buffer = f.rig.machine.memory().place(2 * samples, 131072)->physical();
    std::vector<int16_t> expected(samples);
    for (uint32_t i = 0; i < samples; ++i) {
      if (c.eightBit) {
        const auto byte = static_cast<uint8_t>(knownSample(i));
        f.rig.machine.memory().write8(buffer + i, byte);
        // Bytes are centred on 128: 128 plays as 0, 255 as 32512 and 0 as -32768.
        expected[i] = static_cast<int16_t>((byte - 128) * 256);
      } else {
        expected[i] = knownSample(i);
        f.rig.machine.memory().write16(buffer + 2 * i, static_cast<uint16_t>(expected[i]));
      }
    }
    const std::vector<uint8_t> commands = {0x41, 0x18, 0x00, c.command[0], c.command[1],
                                           static_cast<uint8_t>((samples - 1) & 0xFF),
                                           static_cast<uint8_t>((samples - 1) >> 8)};
    // units() assumes two bytes a sample, which would be 1400 for the 8-bit case, so that case
    // passes 700 itself; start() would count the same way and does not fit here.
    const uint32_t dmaUnits = c.eightBit ? samples : f.units(samples);
    f.rig.machine.disableInterrupts();
    f.rig.programDma(f.channel, 0x48, buffer, dmaUnits);
    for (uint8_t byte : commands) f.rig.writeDsp(byte);
    const uint64_t first = countAtTime(f.rig.machine.now(), rate);
    f.rig.setIrqMasked(5, false);
    f.rig.machine.enableInterrupts();
    f.waitForInterrupts(1);
    EXPECT_EQ(f.interruptTimes[0], timeOfCount(first + samples, rate));
    f.rig.machine.clock().advanceTo(f.rig.machine.now() + platform::nanosecondsPerSecond);
    f.rig.card->catchUp();
    const std::vector<int16_t>& out = sink.samples();
    ASSERT_EQ(out.size(), countAtTime(f.rig.machine.now(), rate)) << "one output sample per period";
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + static_cast<long>(first)),
              std::vector<int16_t>(first, 0));
    EXPECT_EQ(std::vector<int16_t>(out.begin() + static_cast<long>(first), out.begin() + static_cast<long>(first + samples)),
              expected);
    EXPECT_EQ(out[first + samples], 0);
    EXPECT_EQ(f.rig.card->droppedSamples(), 0u);
  }
}

TEST(SoundCardStreamTest, InputsPlayFromMachineTimeZeroWhetherOrNotTheCardRecords) {
  devices_test::KnownSource line;
  devices_test::RecordingSink sink;
  CardRig rig{SoundCardConfig{.lineIn = &line, .output = &sink}};
  // Line routed to the output at 0 dB all the way: level 31, master 31, no gain.
  rig.writeMixer(0x3C, 0x18);
  for (uint8_t reg : {0x38, 0x39, 0x30, 0x31}) rig.writeMixer(reg, 0xF8);
  // Samples before this one were mixed while the registers were still being set, so the comparison
  // starts here.
  const uint64_t settled = countAtTime(rig.machine.now(), rate);
  // The extra 123 ns is far less than a sample period, so the count stays at exactly three
  // seconds' worth.
  rig.machine.clock().advanceTo(3 * platform::nanosecondsPerSecond + 123);
  rig.card->catchUp();
  EXPECT_EQ(rig.card->streamedSamples(), 3u * rate);
  EXPECT_EQ(line.position(), 3u * rate) << "the source was read for every period";
  ASSERT_EQ(sink.samples().size(), 3u * rate);
  EXPECT_EQ(std::vector<int16_t>(sink.samples().begin() + static_cast<long>(settled), sink.samples().end()),
            knownRun(settled, 3 * rate - settled));
}

}  // namespace
