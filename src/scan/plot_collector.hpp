#pragma once
// What --plot needs of a scan: the levels of every recording and its coincidences, gathered window by window,
// drawn and written once the last recording has been scanned. It keeps one byte per pattern and block (12
// patterns over a day of sound: 25 MB), the only part of a scan that grows with the length of the sound.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "scan/coincidences.hpp"
#include "scan/level_engine.hpp"
#include "scan/level_plot.hpp"

namespace scan {

class PlotCollector {
 public:
  void startRecording(const std::string& file, uint16_t patterns);
  // The next window of the current recording and its coincidences.
  void add(const LevelTable& window, const std::vector<Coincidence>& found);
  // Draws and writes the picture; false with the reason when the writing fails.
  bool write(std::FILE* out, std::span<const PlotPattern> patterns, const PlotScale& scale, std::string& error) const;

 private:
  std::vector<std::unique_ptr<LevelTable>> tables_;
  std::vector<PlotTrack> tracks_;
};

}  // namespace scan
