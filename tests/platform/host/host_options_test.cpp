/*
 * Runs command lines through `parseHostArguments` and checks the three things it gives back: the
 * options, the command tail meant for the program, and errors or notices. Tables of accepted and
 * refused arguments drive the parameterised tests, each row going through `parse`, which puts a
 * program name in front. Separate tests cover the defaults, which depend on the chosen clock, the
 * length limit of the tail, and the help text.
 */
#include "platform/host/host_options.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace platform {
namespace {

// Takes the list by value so that it can put the program name in front, as a real `argv` has it.
HostArguments parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "orvanne");
  std::vector<const char*> argv;
  // The pointers are collected after the insertion, which may move the strings and would leave
  // earlier pointers dangling. `arguments` then stays unchanged until the parser has returned.
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  return parseHostArguments(static_cast<int>(argv.size()), argv.data());
}

struct GoodCase {
  std::vector<std::string> arguments;
  // Looks at just the option the row is about, so a row need not repeat the other defaults.
  std::function<bool(const HostOptions&)> holds;
};

// Puts single spaces between the arguments and none in front, unlike the command tail, where each
// argument is preceded by one.
std::string joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& a : arguments) text += (text.empty() ? "" : " ") + a;
  return text;
}

// GoogleTest finds this by the argument's type and names a failing row by its command line; the
// function in the row has no readable form.
void PrintTo(const GoodCase& c, std::ostream* os) { *os << joined(c.arguments); }

class GoodOption : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodOption, IsTaken) {
  const HostArguments parsed = parse(GetParam().arguments);
  // Stops here on a refusal, since checking the options of a failed parse would only add a second,
  // misleading failure.
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_TRUE(GetParam().holds(parsed.options));
  // An option meant for the host must leave nothing behind for the program.
  EXPECT_EQ(parsed.commandTail, "");
}

// At namespace scope, so the lambdas below can use it without a capture and still convert to the
// row's function type.
const AudioSourceChoice fileSource{AudioSourceKind::file, "in.flac", false};

// Rows with a rule behind them: of two `--clock` options the last one counts. Only a closing
// `,loop` is taken off a path, so `a,b.wav,loop` plays `a,b.wav` in a loop. The minor DSP version
// is a whole number, not a fraction: `4.05` gives 5 and `3.2` gives 2. Run times become
// nanoseconds, so `0.1` is 100,000,000. The largest quota is 2^64 - 1, the last value that fits
// the 64-bit field.
INSTANTIATE_TEST_SUITE_P(
    Options, GoodOption,
    ::testing::Values(
        GoodCase{{"--headless"}, [](const HostOptions& o) { return o.headless; }},
        GoodCase{{"--clock=virtual"}, [](const HostOptions& o) { return o.clock == ClockMode::virtualTime; }},
        GoodCase{{"--clock=virtual", "--clock=real"}, [](const HostOptions& o) { return o.clock == ClockMode::real; }},
        GoodCase{{"--start-time=2024-02-29T23:59:58"},
                 [](const HostOptions& o) { return o.startTime == StartTime{2024, 2, 29, 23, 59, 58}; }},
        GoodCase{{"--start-time=1980-01-01T00:00:00"},
                 [](const HostOptions& o) { return o.startTime == StartTime{1980, 1, 1, 0, 0, 0}; }},
        GoodCase{{"--keys=run.keys"}, [](const HostOptions& o) { return o.keysPath == "run.keys"; }},
        GoodCase{{"--line-in=file:in.flac"}, [](const HostOptions& o) { return o.lineIn == fileSource; }},
        GoodCase{{"--cd=file:a,b.wav,loop"},
                 [](const HostOptions& o) { return o.cd == AudioSourceChoice{AudioSourceKind::file, "a,b.wav", true}; }},
        GoodCase{{"--mic=device:USB Mic"},
                 [](const HostOptions& o) { return o.mic == AudioSourceChoice{AudioSourceKind::device, "USB Mic", false}; }},
        GoodCase{{"--clock=virtual", "--mic=default"},
                 [](const HostOptions& o) { return o.mic.kind == AudioSourceKind::systemDefault; }},
        GoodCase{{"--line-in=silence"}, [](const HostOptions& o) { return o.lineIn.kind == AudioSourceKind::silence; }},
        GoodCase{{"--audio-out=file:out.WAV"},
                 [](const HostOptions& o) { return o.audioOut == AudioSinkChoice{AudioSinkKind::file, "out.WAV"}; }},
        GoodCase{{"--audio-out=none"}, [](const HostOptions& o) { return o.audioOut.kind == AudioSinkKind::none; }},
        GoodCase{{"--card=none"}, [](const HostOptions& o) { return !o.cardPresent; }},
        GoodCase{{"--card-base=0x260"}, [](const HostOptions& o) { return o.cardBase == 0x260; }},
        GoodCase{{"--card-dsp=3.2"}, [](const HostOptions& o) { return o.cardDspMajor == 3 && o.cardDspMinor == 2; }},
        GoodCase{{"--card-dsp=4.05"}, [](const HostOptions& o) { return o.cardDspMajor == 4 && o.cardDspMinor == 5; }},
        GoodCase{{"--card-irq-setup=0x12"}, [](const HostOptions& o) { return o.cardIrqSetup == 0x12; }},
        GoodCase{{"--card-dma-setup=0x0"}, [](const HostOptions& o) { return o.cardDmaSetup == 0; }},
        GoodCase{{"--card-dma-setup=0xFF"}, [](const HostOptions& o) { return o.cardDmaSetup == 0xFF; }},
        GoodCase{{"--vds=off"}, [](const HostOptions& o) { return !o.vds; }},
        GoodCase{{"--mouse=off"}, [](const HostOptions& o) { return !o.mouse; }},
        GoodCase{{"--mmx=off"}, [](const HostOptions& o) { return o.mmx == MmxMode::off; }},
        GoodCase{{"--disk-quota=0"}, [](const HostOptions& o) { return o.diskQuota == 0u; }},
        GoodCase{{"--disk-quota=18446744073709551615"},
                 [](const HostOptions& o) { return o.diskQuota == UINT64_MAX; }},
        GoodCase{{"--max-run=0.1"}, [](const HostOptions& o) { return o.maxRun == 100'000'000; }},
        GoodCase{{"--max-run=3600"}, [](const HostOptions& o) { return o.maxRun == 3'600'000'000'000; }},
        GoodCase{{"--scale=3"}, [](const HostOptions& o) { return o.scale == 3u; }},
        GoodCase{{"--list-devices"}, [](const HostOptions& o) { return o.listDevices; }},
        GoodCase{{"--help"}, [](const HostOptions& o) { return o.help; }},
        GoodCase{{"--version"}, [](const HostOptions& o) { return o.version; }}));

struct BadCase {
  std::vector<std::string> arguments;
  // A part of the message is enough: some rows give just the option's name, others pin the full
  // wording with the allowed range.
  std::string errorPart;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << joined(c.arguments); }

class BadOption : public ::testing::TestWithParam<BadCase> {};

// The message has to name the option at fault, because a command line can hold several.
TEST_P(BadOption, IsRefusedWithItsName) {
  const HostArguments parsed = parse(GetParam().arguments);
  EXPECT_FALSE(parsed.ok);
  EXPECT_NE(parsed.error.find(GetParam().errorPart), std::string::npos) << parsed.error;
}

// Many rows sit just past a limit: 2^64 for the quota, 256 for a DSP number, 0x10000 for the
// card's base, 17 for the scale, ten decimal places for the run time. Dates are checked against
// the calendar, so 29 February is refused in 2023, though 2024 has one. A value must follow an
// equals sign: in `--clock virtual` the second word is not taken as the value. The last row shows
// that a bad option is still found after program arguments and good options.
INSTANTIATE_TEST_SUITE_P(
    Options, BadOption,
    ::testing::Values(
        BadCase{{"--frobnicate"}, "unknown option --frobnicate"},
        BadCase{{"--Headless"}, "unknown option --Headless"},
        BadCase{{"--clock"}, "--clock needs a value: --clock=real|virtual"},
        BadCase{{"--clock", "virtual"}, "--clock needs a value"},
        BadCase{{"--clock=fast"}, "bad value \"fast\" in --clock: --clock=real|virtual (real or virtual)"},
        BadCase{{"--headless=yes"}, "--headless takes no value"},
        BadCase{{"--help=me"}, "--help takes no value"},
        BadCase{{"--start-time=2023-02-29T00:00:00"}, "--start-time"},
        BadCase{{"--start-time=2024-04-31T00:00:00"}, "--start-time"},
        BadCase{{"--start-time=2024-01-01T24:00:00"}, "--start-time"},
        BadCase{{"--start-time=2024-01-01 12:00:00"}, "--start-time"},
        BadCase{{"--start-time=1979-12-31T23:59:59"}, "--start-time"},
        BadCase{{"--start-time=2100-01-01T00:00:00"},
                "--start-time=YYYY-MM-DDTHH:MM:SS (a date and time from 1980-01-01T00:00:00 to 2099-12-31T23:59:59)"},
        BadCase{{"--start-time=2024-1-01T12:00:00"}, "--start-time"},
        BadCase{{"--keys="}, "--keys"},
        BadCase{{"--line-in=file:"}, "--line-in"},
        BadCase{{"--line-in=file:,loop"}, "--line-in"},
        BadCase{{"--cd=device:"}, "--cd"},
        BadCase{{"--mic=microphone"}, "--mic=SRC (default, device:NAME, file:PATH[,loop] or silence)"},
        BadCase{{"--audio-out=file:out.flac"}, "--audio-out"},
        BadCase{{"--audio-out=silence"}, "--audio-out"},
        BadCase{{"--card=absent"}, "--card"},
        BadCase{{"--card-base=0x225"}, "--card-base=0xNNN (a multiple of 0x10 from 0x0 to 0xFFF0)"},
        BadCase{{"--card-base=0x10000"}, "--card-base"},
        BadCase{{"--card-base=0x"}, "--card-base"},
        BadCase{{"--card-dsp=4"}, "--card-dsp"},
        BadCase{{"--card-dsp=4.256"}, "(MAJOR and MINOR each 0..255)"},
        BadCase{{"--card-dsp=.13"}, "--card-dsp"},
        BadCase{{"--card-irq-setup=0x100"}, "--card-irq-setup=0xNN (0x00..0xFF"},
        BadCase{{"--card-dma-setup=0xG1"}, "--card-dma-setup"},
        BadCase{{"--vds=yes"}, "--vds"},
        BadCase{{"--mouse=1"}, "--mouse"},
        BadCase{{"--mmx=on"}, "--mmx"},
        BadCase{{"--disk-quota=-1"}, "--disk-quota"},
        BadCase{{"--disk-quota=18446744073709551616"}, "(decimal bytes 0..18446744073709551615)"},
        BadCase{{"--disk-quota=0x10"}, "--disk-quota"},
        BadCase{{"--max-run=1e3"}, "--max-run"},
        BadCase{{"--max-run=0.0000000001"}, "(decimal seconds 0..1000000000, at most 9 places after the point)"},
        BadCase{{"--scale=0"}, "--scale"},
        BadCase{{"--scale=17"}, "bad value \"17\" in --scale: --scale=N (1..16)"},
        BadCase{{"/sL", "--scale=2", "--bogus", "/i"}, "unknown option --bogus"}));

// With the real clock, sources and output left unnamed use the system's default devices; with
// virtual time they become silence and no output.
TEST(HostDefaults, DependOnTheClock) {
  const HostArguments real = parse({});
  ASSERT_TRUE(real.ok);
  const AudioSourceChoice device{AudioSourceKind::systemDefault, {}, false};
  EXPECT_EQ(real.options.lineIn, device);
  EXPECT_EQ(real.options.cd, device);
  EXPECT_EQ(real.options.mic, device);
  EXPECT_EQ(real.options.audioOut.kind, AudioSinkKind::systemDefault);

  // The clock may come after the sources; what was given explicitly stays.
  const HostArguments virtualRun = parse({"--cd=file:in.flac", "--clock=virtual"});
  ASSERT_TRUE(virtualRun.ok);
  // Compared as a whole, so the name must be empty and looping off, besides the kind being
  // silence.
  const AudioSourceChoice silence{AudioSourceKind::silence, {}, false};
  EXPECT_EQ(virtualRun.options.lineIn, silence);
  EXPECT_EQ(virtualRun.options.cd, (AudioSourceChoice{AudioSourceKind::file, "in.flac", false}));
  EXPECT_EQ(virtualRun.options.mic, silence);
  EXPECT_EQ(virtualRun.options.audioOut.kind, AudioSinkKind::none);
}

// Fixes what a run gets when nothing is asked for. Changing a default changes each run that relies
// on it, so it should show up here.
TEST(HostDefaults, DescribeTheCardAsFound) {
  // The options are moved out of the temporary result into `o`, which therefore outlives it.
  const HostOptions o = parse({}).options;
  EXPECT_FALSE(o.headless);
  EXPECT_EQ(o.clock, ClockMode::real);
  // An optional keeps "not given" apart from a real value. This matters most for the disk quota
  // below, where 0 is accepted as a quota in its own right.
  EXPECT_FALSE(o.startTime.has_value());
  EXPECT_FALSE(o.keysPath.has_value());
  EXPECT_TRUE(o.cardPresent);
  EXPECT_EQ(o.cardBase, 0x220);
  EXPECT_EQ(o.cardDspMajor, 4);
  EXPECT_EQ(o.cardDspMinor, 13);
  EXPECT_EQ(o.cardIrqSetup, 0x02);  // IRQ 5
  EXPECT_EQ(o.cardDmaSetup, 0x22);  // DMA 1 and 5
  EXPECT_TRUE(o.vds);
  EXPECT_TRUE(o.mouse);
  EXPECT_EQ(o.mmx, MmxMode::automatic);
  EXPECT_FALSE(o.diskQuota.has_value());
  EXPECT_FALSE(o.maxRun.has_value());
  EXPECT_FALSE(o.scale.has_value());
  EXPECT_FALSE(o.listDevices);
  EXPECT_FALSE(o.help);
}

// `tail` is written with its leading space, which is part of the expected result.
struct TailCase {
  std::vector<std::string> arguments;
  std::string tail;
};

void PrintTo(const TailCase& c, std::ostream* os) { *os << joined(c.arguments); }

class CommandTail : public ::testing::TestWithParam<TailCase> {};

TEST_P(CommandTail, IsTheProgramArgumentsJoined) {
  const HostArguments parsed = parse(GetParam().arguments);
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(parsed.commandTail, GetParam().tail);
  // A notice is for a tail that had to be cut; these short ones must pass silently.
  EXPECT_TRUE(parsed.notices.empty());
}

// Each program argument is preceded by one space, and without any the tail is empty, not a lone
// space. Host options are taken out wherever they stand, while a single dash as in `-v` belongs to
// the program. The first `--` ends the host options and is dropped itself: after it `--headless`
// goes to the program, and so does a second `--`. An argument with a space inside, `/t30 /a`, is
// passed on without quotes.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandTail,
    ::testing::Values(TailCase{{}, ""}, TailCase{{"--headless", "--clock=virtual"}, ""},
                      TailCase{{"/sL"}, " /sL"}, TailCase{{"abc"}, " abc"},
                      TailCase{{"/p1,2", "--headless", "/i", "--max-run=5", "/c"}, " /p1,2 /i /c"},
                      TailCase{{"/t30 /a"}, " /t30 /a"}, TailCase{{"-v", "/"}, " -v /"},
                      TailCase{{"--", "--headless", "/i"}, " --headless /i"},
                      TailCase{{"/i", "--", "--"}, " /i --"}));

TEST(CommandTail, LongerThanDosAllowsIsCutWithANotice) {
  // Together with the space in front of it this makes 127 characters, the longest tail that is
  // kept whole.
  const std::string longArgument(126, 'x');
  const HostArguments fits = parse({longArgument});
  ASSERT_TRUE(fits.ok);
  EXPECT_EQ(fits.commandTail.size(), 127u);
  EXPECT_TRUE(fits.notices.empty());

  // The tail would be 127 characters plus the 3 of ` /i`, 130 in all. The cut at 127 therefore
  // removes exactly the second argument.
  const HostArguments cut = parse({longArgument, "/i"});
  // Too long a tail does not stop the start: the parse succeeds, and the cut is told in a notice.
  ASSERT_TRUE(cut.ok);
  EXPECT_EQ(cut.commandTail, " " + longArgument);
  ASSERT_EQ(cut.notices.size(), 1u);
  // The notice gives the length before the cut, so the user can tell how much is too much.
  EXPECT_NE(cut.notices[0].find("130 characters"), std::string::npos) << cut.notices[0];
}

TEST(HostHelp, ListsEveryOption) {
  const std::string help = hostOptionsHelp();
  // Entries ending in an equals sign check that the option is shown as taking a value, and leave
  // the wording of that value free.
  for (const char* option :
       {"--headless", "--clock=real|virtual", "--start-time=YYYY-MM-DDTHH:MM:SS", "--keys=FILE", "--line-in=SRC",
        "--cd=SRC", "--mic=SRC", "--audio-out=default|file:PATH.wav|none", "--card=present|none", "--card-base=",
        "--card-dsp=", "--card-irq-setup=", "--card-dma-setup=", "--vds=on|off", "--mouse=on|off", "--mmx=auto|off",
        "--disk-quota=BYTES", "--max-run=SECONDS", "--scale=N", "--list-devices", "--help"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace platform
