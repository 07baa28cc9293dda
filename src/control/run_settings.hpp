#pragma once
// The run settings: what the user chose for this run, from the defaults and the command line only. Nothing is
// read from or written to a configuration file; changes made on screen last until the program ends.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace control {

inline constexpr uint8_t signalLineIn = 0;
inline constexpr uint8_t signalCd = 1;
inline constexpr uint8_t signalMicrophone = 2;
inline constexpr std::size_t maxOrderedPatterns = 12;

struct RunSettings {
  uint8_t signalSource = signalLineIn;
  uint8_t inputVolume = 22;      // 5-bit mixer level, 0..31
  uint8_t outputVolume = 22;     // 5-bit mixer level, 0..31
  uint8_t threshold = 29;        // 0..54, the scale of the match level
  uint16_t durationBlocks = 72;  // 48, 60 or 72 blocks of 256 samples: 2.0, 2.5 or 3.0 s
  uint8_t orderedCount = 0;
  std::array<uint8_t, maxOrderedPatterns> orderedPatterns{};  // in command-line order, duplicates as typed
  uint8_t checkFiles = 0;
  uint8_t autoExit = 0;
  uint8_t compareImmediately = 0;
  uint8_t scrollDiagrams = 1;
};

// Written by the entry after a failed parse: CR LF line ends, except that the blank lines after the first line
// and after the Microphone line are a CR LF followed by a second LF.
extern const std::string_view UsageText;

// Folds c to lower case by setting bit 0x20 and tells whether it is one of the ten option letters.
bool isOptionLetter(char c);

// Fills `settings` from the command tail T (what follows the program name, with the blank before the
// arguments); false on the first malformed option, and what was parsed by then is of no further use.
bool parseCommandLine(std::string_view commandTail, RunSettings& settings);

// The tail as DOS would hand it over when the arguments arrive one by one: empty without arguments, else a
// blank followed by the arguments joined with single blanks.
std::string commandTailFromArguments(std::span<const std::string> arguments);

}  // namespace control
