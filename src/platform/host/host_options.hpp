#pragma once
// The host's own options. Arguments that begin with "--" belong to the host and are taken out before the
// program sees its command tail; everything else is the program's, joined as DOS would pass it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/audio_choice.hpp"
#include "platform/machine/clock.hpp"
#include "platform/machine/machine_time.hpp"

namespace platform {

// DOS keeps the command tail in the 128 bytes at offset 80h of the program segment prefix: a length byte and
// at most 127 characters.
constexpr size_t longestCommandTail = 127;

enum class MmxMode : uint8_t { automatic, off };

// The real-time clock's starting date and time (local time, as the CMOS clock keeps it).
struct StartTime {
  uint16_t year = 0;  // 1980..2099: DOS dates begin in 1980 and the CMOS century byte holds 19 or 20
  uint8_t month = 0;  // 1..12
  uint8_t day = 0;    // 1..31, as the month and leap year allow
  uint8_t hour = 0;   // 0..23
  uint8_t minute = 0;
  uint8_t second = 0;
  friend bool operator==(const StartTime&, const StartTime&) = default;
};

struct HostOptions {
  bool headless = false;  // asked for; without it the host still runs headless when no display opens
  ClockMode clock = ClockMode::real;
  std::optional<StartTime> startTime;  // none: host local time
  std::optional<std::string> keysPath;
  // Unless given: "default" on the real clock, "silence" and "none" on the virtual one, so that virtual runs
  // never depend on the machine's sound devices.
  AudioSourceChoice lineIn;
  AudioSourceChoice cd;
  AudioSourceChoice mic;
  AudioSinkChoice audioOut;
  bool cardPresent = true;
  uint16_t cardBase = 0x220;
  uint8_t cardDspMajor = 4;
  uint8_t cardDspMinor = 13;
  // The raw values the card's setup software left in mixer registers 0x80 and 0x81: IRQ 5, DMA 1 and 5.
  uint8_t cardIrqSetup = 0x02;
  uint8_t cardDmaSetup = 0x22;
  bool vds = true;
  bool mouse = true;
  MmxMode mmx = MmxMode::automatic;
  std::optional<uint64_t> diskQuota;  // none: unlimited
  std::optional<Nanoseconds> maxRun;  // machine time of the close request
  std::optional<uint32_t> scale;      // none: the largest that fits the screen
  bool listDevices = false;
  bool help = false;
  bool version = false;
};

struct HostArguments {
  bool ok = false;
  HostOptions options;
  std::string commandTail;             // "" or a blank followed by the program's arguments
  std::string error;                   // when not ok: one line for standard error
  std::vector<std::string> notices;    // things worth saying on standard error even when ok
};

// argv[0] is the program's name. Never prints and never exits: the caller prints the error (exit status 2),
// the help or the notices. "--" alone ends the host options: every argument after it is the program's.
// A command tail longer than DOS allows is cut to longestCommandTail characters, with a notice.
HostArguments parseHostArguments(int argc, const char* const* argv);

// The text of --help: every host option with its values and default.
std::string hostOptionsHelp();

}  // namespace platform
