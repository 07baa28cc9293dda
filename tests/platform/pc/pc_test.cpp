// The assembled PC works as a whole: the parts are wired to each other, not only built.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ostream>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/bios/bios_data_area.hpp"
#include "platform/machine/audio_stream.hpp"
#include "platform/pc/pc.hpp"
#include "platform/video/text_screen.hpp"
#include "platform/video/video_modes.hpp"

namespace platform {
namespace {

// Each test builds a whole Pc from PcOptions and follows an effect from one part to another: the
// timer to the BIOS tick count, a host key to the keystroke call, a port write to the card's
// answer, a DOS call to a host directory. The options are filled in before the Pc is constructed
// from them, and the audio sink and source are declared before it so that they outlive it. Where
// time has to pass, runFor idles the machine until an event of its own has fired.
constexpr uint16_t dspResetOffset = 0x6;
constexpr uint16_t dspReadOffset = 0xA;
constexpr uint16_t dspReadStatusOffset = 0xE;
constexpr uint8_t dspResetAnswer = 0xAA;

// The callback captures a local by reference, which holds because the function cannot return
// before the callback has run. The duration counts from the clock's time at the call.
void runFor(Pc& pc, Nanoseconds duration) {
  bool reached = false;
  pc.machine().clock().scheduleAfter(duration, [&] { reached = true; });
  while (!reached) pc.machine().idle();
}

// The program's probe: a reset pulse of a few bus cycles, then the data-ready bit, then the answer. Nothing
// when the bit never comes (an empty bus reads 0xFF, so its "answer" is 0xFF, never 0xAA).
std::optional<uint8_t> resetAnswer(Pc& pc, uint16_t base) {
  Machine& machine = pc.machine();
  machine.out8(static_cast<uint16_t>(base + dspResetOffset), 1);
  // The values read are thrown away; the reads only let bus cycles pass while the reset is held.
  for (int i = 0; i < 4; ++i) machine.in8(static_cast<uint16_t>(base + dspResetOffset));
  machine.out8(static_cast<uint16_t>(base + dspResetOffset), 0);
  // With base 0x220 the reset went to 0x226; this polls 0x22E for bit 7 and then takes the answer
  // from 0x22A. The bound of 100 reads keeps a card that never answers from hanging the test.
  for (int i = 0; i < 100; ++i) {
    if (machine.in8(static_cast<uint16_t>(base + dspReadStatusOffset)) & 0x80) {
      return machine.in8(static_cast<uint16_t>(base + dspReadOffset));
    }
  }
  return std::nullopt;
}

class CountingSink final : public AudioSink {
 public:
  // Samples are appended, so the size is the total since the sink was made and grows across
  // several runs.
  void write(const int16_t* samples, size_t count) override { received.insert(received.end(), samples, samples + count); }
  std::vector<int16_t> received;
};

class ConstantSource final : public AudioSource {
 public:
  // A fixed level lets a test recognise the line input at the output by value alone.
  void read(int16_t* out, size_t count) override { std::fill(out, out + count, int16_t{1000}); }
};

TEST(Pc, StartsAsDosLeavesTheMachine) {
  Pc pc(PcOptions{});
  EXPECT_EQ(pc.video().currentMode(), videoModeText80x25);
  EXPECT_FALSE(pc.vga().displayState().graphics);
  EXPECT_EQ(pc.video().cursor(), (CursorPosition{0, 0}));
  for (const std::string& row : readTextScreen(pc.machine().memory())) EXPECT_EQ(row, std::string(80, ' '));
  EXPECT_FALSE(pc.bios().checkKeystroke().has_value());
  EXPECT_EQ(pc.interrupts().maskRegister(false), InterruptControllers::powerOnMasterMask);
  // A set bit in the mask means the line is masked, and 0x20 is bit 5.
  EXPECT_TRUE(pc.interrupts().maskRegister(false) & 0x20) << "the card's IRQ 5 is masked until the program opens it";
}

TEST(Pc, TheTimerTicksTheBiosCountThroughTheInterruptControllers) {
  PcOptions options;
  options.startTime = LocalDateTime{2001, 11, 20, 10, 0, 0};
  Pc pc(options);
  // Only the difference is checked, so the count that goes with the start time of 10:00:00 does
  // not matter.
  const uint32_t start = pc.bios().readTickCount().ticks;
  runFor(pc, 10 * nanosecondsPerSecond);
  // The product is 182.065, of which only the whole ticks have been counted.
  EXPECT_EQ(pc.bios().readTickCount().ticks - start, 182u);  // 10 s x 18.2065
  EXPECT_EQ(pc.interrupts().inServiceRegister(false), 0) << "every tick was ended at the controller";
  // The clock answers in BCD: ten seconds after 10:00:00 read as 0x10, not 0x0A.
  EXPECT_EQ(pc.bios().readRtcTime().seconds, 0x10);
}

TEST(Pc, UserTickHookRunsFromTheBoardTick) {
  Pc pc(PcOptions{});
  int hooked = 0;
  pc.machine().setVector(Bios::userTickVector, [&] { ++hooked; });
  runFor(pc, nanosecondsPerSecond);
  // One second holds 18.2 ticks, so 18 whole ones reach the hook.
  EXPECT_EQ(hooked, 18);
}

TEST(Pc, AKeyPushedByTheHostReachesInt16) {
  Pc pc(PcOptions{});
  ASSERT_TRUE(pc.bios().pushKey(0x1C, 13));
  // The scan code 0x1C lands in the high byte and the character 13 (0x0D) in the low byte.
  // Checking leaves the key waiting; getting it removes it, so the last check finds nothing.
  EXPECT_EQ(pc.bios().checkKeystroke(), uint16_t{0x1C0D});
  EXPECT_EQ(pc.bios().getKeystroke(), uint16_t{0x1C0D});
  EXPECT_FALSE(pc.bios().checkKeystroke().has_value());
}

// One case: where the options put the card, whether it is there at all, where the test looks, and
// whether the reset answer is expected there.
struct CardProbe {
  uint16_t configuredBase;
  bool present;
  uint16_t probedBase;
  bool answers;
};
void PrintTo(const CardProbe& p, std::ostream* os) {
  *os << (p.present ? "card at " : "no card at ") << std::hex << p.configuredBase << ", probed at " << p.probedBase;
}

// Digits without a prefix, as the result becomes part of a test name, where only letters, digits
// and underscores are allowed. Four digits and the terminator fit the buffer.
std::string hex(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

class PcCardProbe : public ::testing::TestWithParam<CardProbe> {};

TEST_P(PcCardProbe, TheCardAnswersItsResetOnlyWhereItSits) {
  const CardProbe probe = GetParam();
  PcOptions options;
  options.card.basePort = probe.configuredBase;
  options.card.present = probe.present;
  Pc pc(options);
  const std::optional<uint8_t> answer = resetAnswer(pc, probe.probedBase);
  if (probe.answers) {
    EXPECT_EQ(answer, dspResetAnswer);
  } else {
    // An empty optional differs from every value, so this holds both when no data-ready bit came
    // and when an empty bus gave 0xFF.
    EXPECT_NE(answer, dspResetAnswer);
    // Shows that the answer is missing because nothing sits at the port, not because some other
    // device replied.
    EXPECT_FALSE(pc.machine().ports().isClaimed(static_cast<uint16_t>(probe.probedBase + dspReadOffset)));
  }
}

// Each base is probed once with the card there and once with the card at the other base, which
// shows that the option moves the card. The last case has no card at all.
INSTANTIATE_TEST_SUITE_P(Bases, PcCardProbe,
                         ::testing::Values(CardProbe{0x220, true, 0x220, true}, CardProbe{0x220, true, 0x240, false},
                                           CardProbe{0x240, true, 0x240, true}, CardProbe{0x240, true, 0x220, false},
                                           CardProbe{0x220, false, 0x220, false}),
                         [](const ::testing::TestParamInfo<CardProbe>& info) {
                           const CardProbe& p = info.param;
                           // The second case, for example, is named card220probed240.
                           return std::string(p.present ? "card" : "nocard") + hex(p.configuredBase) + "probed" +
                                  hex(p.probedBase);
                         });

TEST(Pc, TheCardHearsItsSourcesAndFeedsItsSinkEverySamplePeriod) {
  CountingSink sink;
  ConstantSource line;
  PcOptions options;
  options.card.output = &sink;
  options.card.lineIn = &line;
  Pc pc(options);
  runFor(pc, nanosecondsPerSecond);
  // Brings the card's output up to the machine's present time before the samples are counted.
  pc.card().catchUp();
  // Silence while nothing plays: at power-on the line reaches the output 76 dB down, below one step.
  ASSERT_EQ(sink.received.size(), cardSampleRate);
  // At 76 dB down the source's 1000 becomes about 0.16, which leaves 0.
  EXPECT_EQ(std::count(sink.received.begin(), sink.received.end(), 0), static_cast<long>(cardSampleRate));

  // Line and master at 0 dB: the line's samples pass to the output unchanged.
  for (const uint8_t reg : {mixerMasterLeft, mixerMasterRight, mixerLineLeft, mixerLineRight}) {
    // The register number goes to the index port first, and the value then goes to the data port.
    // The address 0x220 relies on the default base, which this test leaves alone.
    pc.machine().out8(0x220 + SoundCard::mixerIndexPort, reg);
    pc.machine().out8(0x220 + SoundCard::mixerDataPort, 0xF8);
  }
  runFor(pc, nanosecondsPerSecond);
  pc.card().catchUp();
  // The sink still holds the first second's samples, hence twice the rate.
  ASSERT_EQ(sink.received.size(), 2 * cardSampleRate);
  // The last sample is well clear of the mixer writes made at the start of this second.
  EXPECT_EQ(sink.received.back(), 1000);
}

struct Features {
  bool vds;
  bool mouse;
  bool mmx;
};
void PrintTo(const Features& f, std::ostream* os) { *os << f.vds << f.mouse << f.mmx; }

class PcFeatures : public ::testing::TestWithParam<Features> {};

TEST_P(PcFeatures, AreAsTheOptionsSay) {
  const Features features = GetParam();
  PcOptions options;
  options.virtualDmaServices = features.vds;
  options.mouse = features.mouse;
  options.mmx = features.mmx;
  Pc pc(options);
  const uint8_t vds = pc.machine().memory().read8(bios_data::physical(bios_data::vdsFlags));
  EXPECT_EQ((vds & bios_data::vdsPresentBit) != 0, features.vds);
  EXPECT_EQ(pc.mouse().reset().status, features.mouse ? MouseDriver::presentStatus : 0);
  // The option can withhold MMX but not add it: on a host without it, the machine is expected to
  // lack it whatever the option says.
  const bool hostMmx = (hostCpuIdentity().featureFlags & cpuidMmxBit) != 0;
  EXPECT_EQ((pc.machine().cpu().featureFlags & cpuidMmxBit) != 0, features.mmx && hostMmx);
}

// Besides all on and all off, two cases set the mouse against the other two options, so its effect
// is seen apart from theirs.
INSTANTIATE_TEST_SUITE_P(Choices, PcFeatures,
                         ::testing::Values(Features{true, true, true}, Features{false, false, false},
                                           Features{true, false, true}, Features{false, true, false}),
                         [](const ::testing::TestParamInfo<Features>& info) {
                           const Features& f = info.param;
                           return std::string(f.vds ? "vds" : "novds") + (f.mouse ? "_mouse" : "_nomouse") +
                                  (f.mmx ? "_mmx" : "_nommx");
                         });

TEST(Pc, HostPointerReachesTheProgramsMouseHandler) {
  Pc pc(PcOptions{});
  std::vector<std::array<int, 3>> events;
  // The mask asks for left presses only. The motion therefore makes no event of its own, but its
  // position 100, 200 arrives with the press.
  pc.mouse().setEventHandler(mouse_event::leftPressed,
                             [&](uint16_t mask, int16_t x, int16_t y) { events.push_back({mask, x, y}); });
  pc.mouse().hostMotion(100, 200);
  pc.mouse().hostButton(true);
  pc.machine().poll();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], (std::array<int, 3>{mouse_event::leftPressed, 100, 200}));
}

class PcFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string, and the
    // name is final only after the call.
    std::string name = (std::filesystem::temp_directory_path() / "orvanne-pc-XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    root = name;
  }
  void TearDown() override {
    // The overload with an error code reports a failed removal there instead of throwing.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  std::filesystem::path root;
};

TEST_F(PcFiles, TheDosRootIsTheGivenDirectory) {
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before DOS opens it.
  std::ofstream(root / "given.txt") << "abc";
  PcOptions options;
  options.dosRoot = root;
  Pc pc(options);
  const DosResult opened = pc.dos().openFile("GIVEN.TXT", dos_access::read);
  ASSERT_TRUE(opened.ok);
  // Larger than the file, so a count of 3 shows that the read stopped at the end of the file.
  std::array<uint8_t, 8> buffer{};
  EXPECT_EQ(pc.dos().readFile(static_cast<uint16_t>(opened.value), buffer).value, 3u);
  EXPECT_TRUE(pc.dos().makeDirectory("patterns").ok);
  EXPECT_TRUE(std::filesystem::is_directory(root / "patterns"));
}

TEST_F(PcFiles, TheDiskQuotaMakesWritesFallShort) {
  PcOptions options;
  options.dosRoot = root;
  options.diskQuota = 4;
  Pc pc(options);
  const DosResult created = pc.dos().createFile("listing.lst");
  ASSERT_TRUE(created.ok);
  const std::array<uint8_t, 10> data{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // Ten bytes are offered against a quota of 4. The write reports the shorter count, and the host
  // file holds those 4 bytes while the handle is still open.
  EXPECT_EQ(pc.dos().writeFile(static_cast<uint16_t>(created.value), data).value, 4u);
  EXPECT_EQ(std::filesystem::file_size(root / "listing.lst"), 4u);
}

}  // namespace
}  // namespace platform
