#pragma once
// The run settings: what the user chose for this run, from the defaults and the command line only. Nothing is
// read from or written to a configuration file; changes made on screen last until the program ends. The record
// is shared by every part of the program (the manager, comparison mode, the mixer settings, the log), so it
// lives here with the engine's plain records; the command line that fills it is control's.

#include <array>
#include <cstddef>
#include <cstdint>

namespace matching {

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

}  // namespace matching
