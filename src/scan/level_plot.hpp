#pragma once
// The picture of --plot: the levels over time, one band per pattern labelled with its number and remark in
// the program's own font and colours, the threshold as a dashed line, the blocks at or above it in yellow and
// every coincidence marked at the top of its band. Each recording of a scan has a section of its own, one
// below the other: its name at the top, its bands as wide as the plot allows for its length, and its own time
// scale at the bottom, so that a short recording beside a long one is as readable as the long one.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "scan/coincidences.hpp"
#include "scan/level_engine.hpp"

namespace scan {

// 16 colours of the VGA's standard palette, as the program's screens use them.
struct IndexedPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // one colour index 0..15 per pixel, row by row

  uint8_t at(uint32_t x, uint32_t y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

namespace plot {
inline constexpr uint32_t labelWidth = 296;  // "007 " and a remark of 32 characters of 8 pixels, and margins
inline constexpr uint32_t headerHeight = 14;
inline constexpr uint32_t footerHeight = 16;
inline constexpr uint32_t bandHeight = 64;
inline constexpr uint32_t baselineRow = 61;  // within a band: a level v fills rows 61 - v .. 60
inline constexpr uint32_t widestPlot = 1600;  // columns for the levels; a long scan takes several blocks each
inline constexpr uint8_t background = 0;
inline constexpr uint8_t levelColour = 10;      // light green
inline constexpr uint8_t highLevelColour = 14;  // yellow: at or above the threshold
inline constexpr uint8_t thresholdColour = 12;  // light red
inline constexpr uint8_t markColour = 15;       // white
inline constexpr uint8_t frameColour = 8;       // dark grey
inline constexpr uint8_t remarkColour = 7;      // light grey
inline constexpr uint8_t titleColour = 9;       // light blue
}  // namespace plot

struct PlotPattern {
  uint8_t number = 0;
  std::vector<uint8_t> remarkBytes;  // CP866
};

struct PlotTrack {
  std::string file;
  const LevelTable* levels = nullptr;  // from block 0
  uint32_t blocks = 0;                 // how many of its blocks were scanned
  std::vector<Coincidence> coincidences;
};

// The columns of a recording's levels: every block gets the same whole number of columns when they fit into
// the widest plot, else each column shows the highest level of the blocks that fall into it.
uint32_t plotColumns(uint64_t blocks);

// The rows of one recording's section: the name, a band per pattern and the time scale.
uint32_t plotSectionHeight(std::size_t patterns);

// What the bands show: each pattern's threshold, the level drawn at the band's full height (54 rows), and the
// heading's text. The slope detector's levels 0..54 take a row each; the spectral detector's scores in percent
// take 54 rows for 100.
struct PlotScale {
  std::vector<uint8_t> thresholds;  // one per pattern
  uint8_t fullLevel = 54;
  std::string settings;
};

PlotScale slopePlotScale(std::size_t patterns, uint8_t threshold, uint16_t durationBlocks);

IndexedPicture drawLevelPlot(std::span<const PlotPattern> patterns, std::span<const PlotTrack> tracks,
                             const PlotScale& scale);
// The slope detector's plot, with one threshold for every pattern.
IndexedPicture drawLevelPlot(std::span<const PlotPattern> patterns, std::span<const PlotTrack> tracks,
                             uint8_t threshold, uint16_t durationBlocks);

}  // namespace scan
