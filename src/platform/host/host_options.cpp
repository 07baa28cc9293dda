/*
 * Turns the command line into the host's settings, the program's command tail and the messages to
 * print, and builds the --help text. Parsing and help both work from one table of rules: findRule
 * picks a row by name, applyOption hands the text after "=" to that row's function, and the
 * function writes into a Parsing passed along by reference. The audio defaults depend on the
 * clock, so parseHostArguments reads the arguments first and fills in the audio choices that were
 * not given afterwards. The first bad option stops parsing with an error, while an overlong tail
 * is only cut and noted.
 */
#include "platform/host/host_options.hpp"

#include <array>
#include <string_view>

#include "platform/host/decimal_seconds.hpp"

namespace platform {

namespace {

// What parsing keeps besides the options: whether the clock-dependent defaults were overridden.
struct Parsing {
  HostOptions options;
  // These four are needed because the final value alone cannot tell "default" typed by the user
  // from nothing typed: with --clock=virtual the first must stay and the second must become
  // silence or none.
  bool lineInGiven = false;
  bool cdGiven = false;
  bool micGiven = false;
  bool audioOutGiven = false;
};

// Returns false when the value is not acceptable.
using ApplyValue = bool (*)(Parsing& parsing, std::string_view value);

// One row of the option table. The same row drives the lookup, the choice between flag and valued
// option, the text of a refusal and the entry in --help, so a new option needs a row and a
// function but no change to the parser.
struct OptionRule {
  std::string_view name;     // without the leading "--"
  std::string_view values;   // what follows "=", empty for a flag
  std::string_view meaning;  // for --help
  std::string_view fallback; // the default, for --help
  ApplyValue apply;
  // Last and with an initializer, so that the rows of flags can leave it out.
  std::string_view allowed = {};  // what the value may be, for the message that refuses one
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for a character that is no hexadecimal digit, which parseNumber takes as the end of a
// valid number and refuses.
int hexDigitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decimal digits, or "0x" and hexadecimal digits; at most `largest`.
std::optional<uint64_t> parseNumber(std::string_view text, uint64_t largest) {
  uint64_t base = 10;
  // More than two characters are required, so a bare "0x" stays decimal and is refused at its "x".
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    const int digit = base == 16 ? hexDigitValue(c) : (isDigit(c) ? c - '0' : -1);
    if (digit < 0) return std::nullopt;
    // Tests before multiplying, so `value` can neither pass `largest` nor wrap, even with
    // UINT64_MAX. With a largest of 255 and 25 read so far, a 5 gives (255 - 5) / 10 = 25 and is
    // taken; a 6 gives 24 and is refused. The subtraction needs `largest` to be no smaller than a
    // single digit can be: 9, or 15 in hexadecimal.
    if (value > (largest - static_cast<uint64_t>(digit)) / base) return std::nullopt;
    value = value * base + static_cast<uint64_t>(digit);
  }
  return value;
}

// For values where hexadecimal makes no sense: the prefix is turned away here, because parseNumber
// would accept it. Leading zeros are fine, so "04" is 4.
std::optional<uint64_t> parseDecimal(std::string_view text, uint64_t largest) {
  if (text.size() > 1 && (text[1] == 'x' || text[1] == 'X')) return std::nullopt;
  return parseNumber(text, largest);
}

// Only these two lower-case words count; nothing is returned for the rest, the empty value
// included.
std::optional<bool> parseOnOff(std::string_view value) {
  if (value == "on") return true;
  if (value == "off") return false;
  return std::nullopt;
}

bool isLeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1..12, since it indexes the table; parseStartTime checks it before calling.
unsigned daysInMonth(unsigned year, unsigned month) {
  constexpr std::array<unsigned, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// YYYY-MM-DDTHH:MM:SS, every field with exactly its digits.
std::optional<StartTime> parseStartTime(std::string_view text) {
  // A "d" stands for any digit, and every other character must appear as it is. Once the loop has
  // passed, the fixed offsets below are known to hold digits, so `field` need not check again.
  constexpr std::string_view pattern = "dddd-dd-ddTdd:dd:dd";
  if (text.size() != pattern.size()) return std::nullopt;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == 'd' ? !isDigit(text[i]) : text[i] != pattern[i]) return std::nullopt;
  }
  const auto field = [&](size_t at, size_t length) {
    unsigned value = 0;
    for (size_t i = at; i < at + length; ++i) value = value * 10 + static_cast<unsigned>(text[i] - '0');
    return value;
  };
  const unsigned year = field(0, 4), month = field(5, 2), day = field(8, 2);
  const unsigned hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
  // The month must be checked before the next line, which looks up its length. 2024-02-29 passes
  // there and 2023-02-29 does not.
  if (year < 1980 || year > 2099 || month < 1 || month > 12) return std::nullopt;
  if (day < 1 || day > daysInMonth(year, month)) return std::nullopt;
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  return StartTime{static_cast<uint16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day),
                   static_cast<uint8_t>(hour),  static_cast<uint8_t>(minute), static_cast<uint8_t>(second)};
}

// Shared by the three inputs. `choice` and `given` change only when the value parses, and `given`
// then keeps parseHostArguments from replacing the choice with the clock's default.
bool applySource(AudioSourceChoice& choice, bool& given, std::string_view value) {
  const std::optional<AudioSourceChoice> parsed = parseAudioSourceChoice(value);
  if (!parsed) return false;
  choice = *parsed;
  given = true;
  return true;
}

constexpr std::string_view sourceValues = "default, device:NAME, file:PATH[,loop] or silence";

// Rows appear in --help in this order. Each function captures nothing, so it fits the plain
// pointer in `apply` and the table can be built at compile time. A repeated option runs its
// function again, so the later value wins. The array's size must be raised with each new row.
constexpr std::array<OptionRule, 20> rules = {{
    {"headless", "", "no window; keys come from --keys and, on a terminal, the keyboard",
     "a window when a display opens", [](Parsing& p, std::string_view) {
       p.options.headless = true;
       return true;
     }},
    {"clock", "real|virtual",
     "time model: the host's time, or machine time that jumps to the next event whenever the program waits", "real",
     [](Parsing& p, std::string_view v) {
       if (v != "real" && v != "virtual") return false;
       p.options.clock = v == "real" ? ClockMode::real : ClockMode::virtualTime;
       return true;
     }, "real or virtual"},
    {"start-time", "YYYY-MM-DDTHH:MM:SS", "date and time the real-time clock starts from (years 1980..2099)",
     "host local time",
     [](Parsing& p, std::string_view v) {
       // A refused value leaves this empty, which would otherwise mean host local time; the false
       // returned next ends the parse, so that reading is never used.
       p.options.startTime = parseStartTime(v);
       return p.options.startTime.has_value();
     }, "a date and time from 1980-01-01T00:00:00 to 2099-12-31T23:59:59"},
    {"keys", "FILE", "scripted input: one timed event a line (key, text, click, move, quit)", "none",
     [](Parsing& p, std::string_view v) {
       // Only an empty path is refused here; the file is not opened while the options are parsed.
       if (v.empty()) return false;
       p.options.keysPath = std::string(v);
       return true;
     }, "the path of a key script"},
    {"line-in", "SRC", "what the Line-In input hears (SRC below)", "default (real clock), silence (virtual)",
     [](Parsing& p, std::string_view v) { return applySource(p.options.lineIn, p.lineInGiven, v); },
     sourceValues},
    {"cd", "SRC", "what the CD input hears", "default (real clock), silence (virtual)",
     [](Parsing& p, std::string_view v) { return applySource(p.options.cd, p.cdGiven, v); },
     sourceValues},
    {"mic", "SRC", "what the microphone input hears", "default (real clock), silence (virtual)",
     [](Parsing& p, std::string_view v) { return applySource(p.options.mic, p.micGiven, v); },
     sourceValues},
    {"audio-out", "default|file:PATH.wav|none",
     "where the card's output goes (a file gets 6144 samples per second of machine time)",
     "default (real clock), none (virtual)",
     [](Parsing& p, std::string_view v) {
       const std::optional<AudioSinkChoice> sink = parseAudioSinkChoice(v);
       if (!sink) return false;
       p.options.audioOut = *sink;
       p.audioOutGiven = true;
       return true;
     }, "default, file:PATH.wav or none"},
    {"card", "present|none", "whether the sound card is in the machine", "present",
     [](Parsing& p, std::string_view v) {
       if (v != "present" && v != "none") return false;
       p.options.cardPresent = v == "present";
       return true;
     }, "present or none"},
    {"card-base", "0xNNN", "the card's base port (a multiple of 0x10)", "0x220",
     [](Parsing& p, std::string_view v) {
       const std::optional<uint64_t> port = parseNumber(v, 0xFFF0);
       // The limit leaves room for sixteen ports from the highest base, 0xFFF0 to 0xFFFF. 0x220
       // and its decimal form 544 are both taken, while 0x225 leaves a remainder of 5 and is
       // refused.
       if (!port || *port % 0x10 != 0) return false;
       p.options.cardBase = static_cast<uint16_t>(*port);
       return true;
     }, "a multiple of 0x10 from 0x0 to 0xFFF0"},
    {"card-dsp", "MAJOR.MINOR", "the DSP version the card reports (each 0..255)", "4.13",
     [](Parsing& p, std::string_view v) {
       const size_t point = v.find('.');
       if (point == std::string_view::npos) return false;
       // The halves are separate whole numbers, not a decimal fraction: "4.5" gives minor 5, not
       // 50. A second point ends up in the minor half and fails there as a non-digit, and "4."
       // fails because its minor half is empty.
       const std::optional<uint64_t> major = parseDecimal(v.substr(0, point), 255);
       const std::optional<uint64_t> minor = parseDecimal(v.substr(point + 1), 255);
       if (!major || !minor) return false;
       p.options.cardDspMajor = static_cast<uint8_t>(*major);
       p.options.cardDspMinor = static_cast<uint8_t>(*minor);
       return true;
     }, "MAJOR and MINOR each 0..255"},
    {"card-irq-setup", "0xNN", "raw interrupt setup (mixer register 0x80): 0x01 IRQ 2, 0x02 IRQ 5, 0x04 IRQ 7, "
     "0x08 IRQ 10", "0x02",
     [](Parsing& p, std::string_view v) {
       // Any byte is taken as it stands, even one with several bits set or none; no check ties it
       // to the lines named in the help.
       const std::optional<uint64_t> value = parseNumber(v, 0xFF);
       if (!value) return false;
       p.options.cardIrqSetup = static_cast<uint8_t>(*value);
       return true;
     }, "0x00..0xFF (or 0..255)"},
    {"card-dma-setup", "0xNN", "raw DMA setup (mixer register 0x81): bit n for DMA n (0, 1, 3, 5, 6, 7)", "0x22",
     [](Parsing& p, std::string_view v) {
       const std::optional<uint64_t> value = parseNumber(v, 0xFF);
       if (!value) return false;
       p.options.cardDmaSetup = static_cast<uint8_t>(*value);
       return true;
     }, "0x00..0xFF (or 0..255)"},
    {"vds", "on|off", "whether the BIOS reports Virtual DMA Services", "on",
     [](Parsing& p, std::string_view v) {
       const std::optional<bool> on = parseOnOff(v);
       if (on) p.options.vds = *on;
       return on.has_value();
     }, "on or off"},
    {"mouse", "on|off", "whether a mouse driver is loaded", "on",
     [](Parsing& p, std::string_view v) {
       const std::optional<bool> on = parseOnOff(v);
       if (on) p.options.mouse = *on;
       return on.has_value();
     }, "on or off"},
    {"mmx", "auto|off", "MMX as the processor has it, or taken away", "auto",
     [](Parsing& p, std::string_view v) {
       if (v != "auto" && v != "off") return false;
       p.options.mmx = v == "auto" ? MmxMode::automatic : MmxMode::off;
       return true;
     }, "auto or off"},
    {"disk-quota", "BYTES", "bytes the program may write before its writes fall short", "unlimited",
     [](Parsing& p, std::string_view v) {
       // Zero is a real quota and differs from an empty optional, which means unlimited. The whole
       // 64-bit range is allowed, so the overflow test in parseNumber is what bounds it.
       p.options.diskQuota = parseDecimal(v, UINT64_MAX);
       return p.options.diskQuota.has_value();
     }, "decimal bytes 0..18446744073709551615"},
    {"max-run", "SECONDS", "at that machine time the host asks the program to end, as closing the window",
     "none",
     [](Parsing& p, std::string_view v) {
       p.options.maxRun = parseDecimalSeconds(v);
       return p.options.maxRun.has_value();
     }, "decimal seconds 0..1000000000, at most 9 places after the point"},
    {"scale", "N", "window scale, 1..16", "the largest that fits the screen",
     [](Parsing& p, std::string_view v) {
       const std::optional<uint64_t> scale = parseDecimal(v, 16);
       // parseDecimal only caps the value at 16, so zero has to be refused separately.
       if (!scale || *scale == 0) return false;
       p.options.scale = static_cast<uint32_t>(*scale);
       return true;
     }, "1..16"},
    {"list-devices", "", "print the names of the capture and playback devices and exit", "",
     [](Parsing& p, std::string_view) {
       p.options.listDevices = true;
       return true;
     }},
}};

// Every option that takes a value says what the value may be when it refuses one.
static_assert([] {
  for (const OptionRule& rule : rules) {
    // Evaluated by the compiler, so a valued row without `allowed` fails the build instead of
    // printing an empty pair of brackets in applyOption's message.
    if (!rule.values.empty() && rule.allowed.empty()) return false;
  }
  return true;
}());

// Kept apart from `rules`, so findRule has to test for it by name and hostOptionsHelp has to list
// it itself, after the table; the same goes for versionRule.
constexpr OptionRule helpRule{"help", "", "print this text and exit", "", [](Parsing& p, std::string_view) {
                                p.options.help = true;
                                return true;
                              }};

constexpr OptionRule versionRule{"version", "", "print the version and exit", "",
                                 [](Parsing& p, std::string_view) {
                                   p.options.version = true;
                                   return true;
                                 }};

// Names must match exactly, with no abbreviations and with case respected. The pointer refers to a
// constant of this namespace and stays valid for the whole run.
const OptionRule* findRule(std::string_view name) {
  if (name == helpRule.name) return &helpRule;
  if (name == versionRule.name) return &versionRule;
  for (const OptionRule& rule : rules) {
    if (rule.name == name) return &rule;
  }
  return nullptr;
}

std::string usageOf(const OptionRule& rule) {
  std::string usage = "--" + std::string(rule.name);
  if (!rule.values.empty()) usage += "=" + std::string(rule.values);
  return usage;
}

// Takes one "--name[=value]" argument; returns an error text or an empty string.
std::string applyOption(Parsing& parsing, std::string_view argument) {
  // The caller has already seen the leading "--", so at least two characters are there to drop.
  const std::string_view body = argument.substr(2);
  // Only the first "=" splits, so --keys=a=b names the file "a=b". Without one, `equals` is npos
  // and the substr below takes the whole body as the name.
  const size_t equals = body.find('=');
  const std::string_view name = body.substr(0, equals);
  const OptionRule* rule = findRule(name);
  if (rule == nullptr) {
    return "unknown option --" + std::string(name) + " (--help lists the host options)";
  }
  if (rule->values.empty()) {
    // Tests for the sign, not for text after it, so "--headless=" is refused too.
    if (equals != std::string_view::npos) return "--" + std::string(name) + " takes no value";
    // The result can be ignored because the functions of the flags return true in every case.
    rule->apply(parsing, {});
    return {};
  }
  // A missing "=" is told apart from an empty value: "--vds" gets this message, whereas "--vds="
  // goes on to its function, which refuses it as a bad value.
  if (equals == std::string_view::npos) return "--" + std::string(name) + " needs a value: " + usageOf(*rule);
  const std::string_view value = body.substr(equals + 1);
  if (!rule->apply(parsing, value)) {
    return "bad value \"" + std::string(value) + "\" in --" + std::string(name) + ": " + usageOf(*rule) + " (" +
           std::string(rule->allowed) + ")";
  }
  return {};
}

}  // namespace

HostArguments parseHostArguments(int argc, const char* const* argv) {
  HostArguments result;
  Parsing parsing;
  bool hostOptionsEnded = false;
  std::vector<std::string_view> programArguments;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // After a lone "--" this sends everything to the program, a second "--" included. Arguments
    // with a single dash or a slash go there at any position, so host and program arguments may be
    // mixed.
    if (hostOptionsEnded || argument.substr(0, 2) != "--") {
      programArguments.push_back(argument);
      continue;
    }
    if (argument == "--") {
      hostOptionsEnded = true;
      continue;
    }
    const std::string problem = applyOption(parsing, argument);
    if (!problem.empty()) {
      // Returns at once, with `ok` still false and the options untouched by what was parsed so
      // far. Hence a --help followed by a bad option yields the error, not the help.
      result.error = problem;
      return result;
    }
  }

  HostOptions& options = parsing.options;
  // Read only after the loop, because --clock may follow the audio options on the command line.
  const bool virtualClock = options.clock == ClockMode::virtualTime;
  const AudioSourceChoice defaultSource{virtualClock ? AudioSourceKind::silence : AudioSourceKind::systemDefault,
                                      {}, false};
  if (!parsing.lineInGiven) options.lineIn = defaultSource;
  if (!parsing.cdGiven) options.cd = defaultSource;
  if (!parsing.micGiven) options.mic = defaultSource;
  if (!parsing.audioOutGiven) {
    options.audioOut = {virtualClock ? AudioSinkKind::none : AudioSinkKind::systemDefault, {}};
  }

  for (const std::string_view argument : programArguments) {
    // The blank goes before each argument, so "/sL" and "/i" become " /sL /i" and no arguments
    // leave the tail empty. Arguments are not quoted: one holding a blank looks like two to the
    // program.
    result.commandTail += ' ';
    result.commandTail += argument;
  }
  // The leading blank counts towards the limit. The notice is composed before the cut so that it
  // can give the full length: a tail of 130 characters is reported as 130 and then loses its last
  // 3.
  if (result.commandTail.size() > longestCommandTail) {
    result.notices.push_back("the command line is " + std::to_string(result.commandTail.size()) +
                             " characters long; DOS passes at most " + std::to_string(longestCommandTail) +
                             ", so the program sees only the first " + std::to_string(longestCommandTail));
    result.commandTail.resize(longestCommandTail);
  }
  result.options = std::move(options);
  result.ok = true;
  return result;
}

std::string hostOptionsHelp() {
  std::string text =
      "Usage: orvanne [HOST OPTION]... [PROGRAM OPTION]...\n"
      "Arguments that begin with -- belong to the host; the others (such as /sL /i)\n"
      "are the program's own command line. \"--\" alone ends the host options.\n\n"
      "Host options:\n";
  // Usage in the first 32 columns, the explanation wrapped into the next 48.
  constexpr size_t usageColumns = 32;
  constexpr size_t textColumns = 48;
  const std::string indent(usageColumns, ' ');
  const auto describe = [&](const OptionRule& rule) {
    std::string line = "  " + usageOf(rule);
    // Strictly less, so at least one blank parts the usage from the explanation. "
    // --clock=real|virtual" has 22 characters and is padded by 10; the usage of --start-time has
    // 34 and keeps a line to itself.
    if (line.size() < usageColumns) line.resize(usageColumns, ' ');
    else line += "\n" + indent;
    std::string_view words = rule.meaning;
    // Columns used in the explanation's own part of the line, without the indent.
    size_t used = 0;
    while (!words.empty()) {
      const size_t blank = words.find(' ');
      const std::string_view word = words.substr(0, blank);
      words = blank == std::string_view::npos ? std::string_view{} : words.substr(blank + 1);
      // The 1 is the blank before the word. With 40 columns used, a word of 7 letters just fits at
      // 48 and one of 8 starts a new line. A word wider than the column is never split; it stands
      // alone on its line.
      if (used != 0 && used + 1 + word.size() > textColumns) {
        line += "\n" + indent;
        used = 0;
      } else if (used != 0) {
        line += ' ';
        ++used;
      }
      line += word;
      used += word.size();
    }
    text += line + "\n";
    // Rows with an empty fallback, such as --list-devices, get no default line.
    if (!rule.fallback.empty()) text += indent + "default: " + std::string(rule.fallback) + "\n";
  };
  for (const OptionRule& rule : rules) describe(rule);
  describe(helpRule);
  describe(versionRule);
  text +=
      "\nSRC is one of: default (the system's capture device), device:NAME (a capture\n"
      "device by name), file:PATH (a sound file of any common format and rate, heard\n"
      "from the start of the run, then silence; add ,loop to hear it again and again),\n"
      "silence.\n"
      "A bad option, a key script that does not parse or a sound file that cannot be\n"
      "read ends the run before the program starts, with exit status 2.\n";
  return text;
}

}  // namespace platform
