#include "control/run_settings.hpp"

namespace control {

namespace {

constexpr std::string_view optionLetters = "svotagipcd";

char foldedLetter(char c) { return static_cast<char>(static_cast<unsigned char>(c) | 0x20u); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Scans the command tail from the left; `at` is the place of the next character to look at.
struct TailScanner {
  std::string_view tail;
  std::size_t at = 0;

  bool atEnd() const { return at >= tail.size(); }
  char current() const { return tail[at]; }
  bool digitHere() const { return !atEnd() && isDigit(current()); }
  unsigned takeDigit() { return static_cast<unsigned>(tail[at++] - '0'); }
};

// /v, /o, /t: one digit must follow the letter directly, a second is taken if present; anything after that up to
// the next "/" is text outside options.
bool parseLevel(TailScanner& scan, unsigned limit, uint8_t& field) {
  if (!scan.digitHere()) {
    return false;
  }
  unsigned value = scan.takeDigit();
  if (scan.digitHere()) {
    value = value * 10 + scan.takeDigit();
  }
  if (value >= limit) {
    return false;
  }
  field = static_cast<uint8_t>(value);
  return true;
}

bool parseSource(TailScanner& scan, RunSettings& settings) {
  if (scan.atEnd()) {
    return false;
  }
  switch (scan.current()) {
    case 'L':
    case 'l':
      settings.signalSource = signalLineIn;
      break;
    case 'C':
    case 'c':
      settings.signalSource = signalCd;
      break;
    case 'M':
    case 'm':
      settings.signalSource = signalMicrophone;
      break;
    default:
      return false;
  }
  ++scan.at;
  return true;
}

bool parseDuration(TailScanner& scan, RunSettings& settings) {
  const std::string_view digits = scan.tail.substr(scan.at, 2);
  if (digits == "20") {
    settings.durationBlocks = 48;
  } else if (digits == "25") {
    settings.durationBlocks = 60;
  } else if (digits == "30") {
    settings.durationBlocks = 72;
  } else {
    return false;
  }
  scan.at += 2;
  return true;
}

// /p: numbers of one to three digits, each followed by exactly one separator of any kind (a fourth digit
// included); the list ends without error where a number should begin and no digit stands.
bool parseOrderedPatterns(TailScanner& scan, RunSettings& settings) {
  while (scan.digitHere()) {
    unsigned number = 0;
    for (int digits = 0; digits < 3 && scan.digitHere(); ++digits) {
      number = number * 10 + scan.takeDigit();
    }
    if (number == 0 || number > 255) {
      return false;
    }
    if (settings.orderedCount < maxOrderedPatterns) {
      settings.orderedPatterns[settings.orderedCount] = static_cast<uint8_t>(number);
      ++settings.orderedCount;
    }
    ++scan.at;  // the separator; past the end of T the next test ends the list
  }
  return true;
}

}  // namespace

const std::string_view UsageText =
    "Valid command line options are:\r\n\n"
    "  /sL     - signal source: Line-In\r\n"
    "  /sC     - signal source: CD\r\n"
    "  /sM     - signal source: Microphone\r\n\n"
    "  /vXX    - input  signal volume  XX=[0..31]\r\n"
    "  /oXX    - output signal volume  XX=[0..31]\r\n"
    "  /tXX    - comparison threshold  XX=[0..54]\r\n"
    "  /dXX    - patterns duration     XX=[20,25 or 30]\r\n"
    "  /pX,X,. - ordered patterns       X=[1.255]\r\n"
    "  /i      - comparison immediately\r\n"
    "  /c      - recording check files\r\n"
    "  /a      - auto-exit when coincidence\r\n"
    "  /g      - without scrolling the diagrams\r\n"
    "\r\n"
    "Default options are:\r\n"
    "  /sL /v22 /o22 /t29 /d30 /p1,2,.(first 12 existings patterns are ordered)\r\n";

bool isOptionLetter(char c) { return optionLetters.find(foldedLetter(c)) != std::string_view::npos; }

bool parseCommandLine(std::string_view commandTail, RunSettings& settings) {
  if (commandTail.size() <= 1) {
    return true;
  }
  if (commandTail.find('/') == std::string_view::npos) {
    return false;
  }
  TailScanner scan{commandTail};
  while (true) {
    const std::size_t slash = commandTail.find('/', scan.at);
    if (slash == std::string_view::npos) {
      return true;
    }
    scan.at = slash + 1;
    // A "/" at the very end of T has no letter, which counts as a letter refused.
    if (scan.atEnd() || !isOptionLetter(scan.current())) {
      return false;
    }
    const char letter = foldedLetter(scan.current());
    ++scan.at;
    bool good = true;
    switch (letter) {
      case 'a':
        settings.autoExit = 1;
        break;
      case 'c':
        settings.checkFiles = 1;
        break;
      case 'g':
        settings.scrollDiagrams = 0;
        break;
      case 'i':
        settings.compareImmediately = 1;
        break;
      case 's':
        good = parseSource(scan, settings);
        break;
      case 'v':
        good = parseLevel(scan, 32, settings.inputVolume);
        break;
      case 'o':
        good = parseLevel(scan, 32, settings.outputVolume);
        break;
      case 't':
        good = parseLevel(scan, 55, settings.threshold);
        break;
      case 'd':
        good = parseDuration(scan, settings);
        break;
      case 'p':
        good = parseOrderedPatterns(scan, settings);
        break;
      default:
        good = false;
        break;
    }
    if (!good) {
      return false;
    }
  }
}

}  // namespace control
