#pragma once
// The command line that fills the run settings (matching/run_settings.hpp) at the very start of the program.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "matching/run_settings.hpp"

namespace control {

using matching::maxOrderedPatterns;
using matching::RunSettings;
using matching::signalCd;
using matching::signalLineIn;
using matching::signalMicrophone;

// Written by the entry after a failed parse: CR LF line ends, except that the blank lines after the first line
// and after the Microphone line are a CR LF followed by a second LF.
extern const std::string_view UsageText;

// Folds c to lower case by setting bit 0x20 and tells whether it is one of the ten option letters.
bool isOptionLetter(char c);

// Fills `settings` from the command tail T (what follows the program name, with the blank before the
// arguments); false on the first malformed option, and what was parsed by then is of no further use.
bool parseCommandLine(std::string_view commandTail, RunSettings& settings);

}  // namespace control
