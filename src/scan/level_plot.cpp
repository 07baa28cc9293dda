/*
 * Draws the levels of several recordings as one indexed picture. Each track gets a section,
 * stacked from the top: its name, a band for each pattern and a time scale. The picture is sized
 * for the widest track and filled with the background before anything is drawn. Bands and scale of
 * a track share one ColumnMap, which keeps the ticks under the blocks they stand for.
 */
#include "scan/level_plot.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "data/program_font.hpp"
#include "platform/host/cp866.hpp"
#include "scan/text_formats.hpp"

namespace scan {

namespace {

using namespace plot;

constexpr uint32_t glyphWidth = 8;
constexpr uint32_t glyphHeight = 10;

// Points outside the picture are dropped; a coordinate that wrapped below zero is huge and falls
// out too.
void putPixel(IndexedPicture& picture, uint32_t x, uint32_t y, uint8_t colour) {
  if (x < picture.width && y < picture.height) picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = colour;
}

// CP866 text in the program's 8x10 font, cut off at `limitX`; with `whole`, only when all of it fits.
void drawText(IndexedPicture& picture, uint32_t x, uint32_t y, std::span<const uint8_t> text, uint8_t colour,
              uint32_t limitX, bool whole = false) {
  if (whole && x + glyphWidth * text.size() > limitX) return;
  for (const uint8_t character : text) {
    if (x + glyphWidth > limitX) return;
    for (uint32_t row = 0; row < glyphHeight; ++row) {
      // One byte a row, highest bit leftmost: 0x81 lights columns 0 and 7.
      const uint8_t bits = screen::ProgramFont[character * glyphHeight + row];
      for (uint32_t column = 0; column < glyphWidth; ++column) {
        if ((bits & (0x80u >> column)) != 0) putPixel(picture, x + column, y + row, colour);
      }
    }
    x += glyphWidth;
  }
}

std::vector<uint8_t> asciiBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A host file name in the program's character set, "?" for what it cannot show.
std::vector<uint8_t> cp866Bytes(const std::string& utf8) {
  std::vector<uint8_t> bytes;
  const auto decoded = platform::decodeUtf8(utf8);
  if (!decoded) {
    // Without a decoded text each byte above ASCII becomes its own question mark.
    for (const char c : utf8) bytes.push_back(static_cast<unsigned char>(c) < 0x80 ? static_cast<uint8_t>(c) : '?');
    return bytes;
  }
  for (const char32_t c : *decoded) bytes.push_back(platform::unicodeToCp866(c).value_or('?'));
  return bytes;
}

// "m:ss", or "h:mm:ss" from an hour on.
std::string clockText(uint64_t seconds) {
  std::array<char, 32> text{};
  if (seconds < 3600) {
    std::snprintf(text.data(), text.size(), "%u:%02u", static_cast<unsigned>(seconds / 60),
                  static_cast<unsigned>(seconds % 60));
  } else {
    std::snprintf(text.data(), text.size(), "%u:%02u:%02u", static_cast<unsigned>(seconds / 3600),
                  static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
  }
  return text.data();
}

// Column x shows blocks first(x) .. first(x + 1) - 1 of the recording.
struct ColumnMap {
  uint64_t blocks = 0;
  uint32_t columns = 0;
  // Rounds down: 10 blocks in 4 columns start at 0, 2, 5 and 7.
  uint64_t first(uint32_t x) const { return static_cast<uint64_t>(x) * blocks / columns; }
  // At least one block, for when columns outnumber blocks: with 3 blocks in 6 columns first(0) and
  // first(1) are both 0, and column 0 would otherwise be empty.
  uint64_t end(uint32_t x) const { return std::max(first(x) + 1, first(x + 1)); }
  // The first column whose blocks reach block b.
  uint32_t columnOf(uint64_t b) const {
    // The quotient is an estimate that the loops correct. With 10 blocks in 4 columns, block 2
    // gives 0, but column 0 ends before block 2, so x moves to 1. `b` must be below `blocks`.
    uint32_t x = static_cast<uint32_t>(b * columns / blocks);
    while (x > 0 && first(x) > b) --x;
    while (x + 1 < columns && end(x) <= b) ++x;
    return x;
  }
};

// The time scale below a recording's bands: a tick at least every 100 pixels on a round number of seconds.
void drawTimeScale(IndexedPicture& picture, const ColumnMap& map, uint32_t blocks, uint32_t footer) {
  static constexpr std::array<uint64_t, 15> steps{1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200,
                                                 18000};
  // 24 blocks make a second. At one column a block, steps of 1 and 2 s span 24 and 48 pixels, so 5
  // s with 120 is taken; if none reaches 100, the last step stays.
  const double columnsPerSecond = static_cast<double>(map.columns) * 24.0 / static_cast<double>(map.blocks);
  uint64_t step = steps.back();
  for (const uint64_t s : steps) {
    if (static_cast<double>(s) * columnsPerSecond >= 100.0) {
      step = s;
      break;
    }
  }
  for (uint64_t second = 0; second * 24 < blocks; second += step) {
    const uint32_t x = labelWidth + map.columnOf(second * 24);
    for (uint32_t y = footer; y < footer + 4; ++y) putPixel(picture, x, y, remarkColour);
    drawText(picture, x + 2, footer + 5, asciiBytes(clockText(second)), remarkColour, picture.width, true);
  }
}

// One pattern's band for one recording, from row `top`.
void drawBand(IndexedPicture& picture, const PlotPattern& pattern, uint16_t channel, const PlotTrack& track,
              const ColumnMap& map, uint32_t top, uint8_t threshold, uint8_t fullLevel) {
  // `fullLevel` fills 54 rows and must not be zero.
  const auto rows = [fullLevel](uint32_t level) { return level * 54u / fullLevel; };
  drawText(picture, 4, top + 4, asciiBytes(threeDigits(pattern.number)), markColour, labelWidth);
  drawText(picture, 4 + 4 * glyphWidth, top + 4, pattern.remarkBytes, remarkColour, labelWidth);
  for (uint32_t x = 0; x < picture.width; ++x) putPixel(picture, x, top + bandHeight - 1, frameColour);
  std::vector<uint64_t> marks;
  for (const Coincidence& c : track.coincidences) {
    if (c.channel == channel) marks.push_back(c.block);
  }
  // The lower_bound search below needs ascending blocks.
  std::sort(marks.begin(), marks.end());
  // An empty track still has a map of one column; without the test on `blocks` a threshold dot
  // could appear there.
  for (uint32_t x = 0; x < map.columns && track.blocks > 0; ++x) {
    uint8_t level = 0;
    // The maximum keeps a single strong block visible when many share a column.
    for (uint64_t b = map.first(x); b < map.end(x) && b < track.blocks; ++b) {
      level = std::max(level, track.levels->level(static_cast<uint32_t>(b), channel));
    }
    const uint32_t px = labelWidth + x;
    const uint8_t colour = level >= threshold ? highLevelColour : levelColour;
    for (uint32_t v = 1; v <= rows(level); ++v) putPixel(picture, px, top + baselineRow - v, colour);
    // Every second column makes a dotted line, broken where the bar reaches the threshold.
    if (x % 2 == 0 && level < threshold) putPixel(picture, px, top + baselineRow - rows(threshold), thresholdColour);
    // Several marks in one column draw one tick, and a block spread over several columns is marked
    // in each.
    const auto mark = std::lower_bound(marks.begin(), marks.end(), map.first(x));
    if (mark != marks.end() && *mark < map.end(x)) {
      for (uint32_t y = 1; y <= 4; ++y) putPixel(picture, px, top + y, markColour);
    }
  }
}

}  // namespace

// Short recordings get a whole number of columns for each block; in long ones blocks share
// columns. Were widestPlot 1000, 300 blocks would take 3 each, 900 in all. An empty recording gets
// 1, because ColumnMap divides by the count.
uint32_t plotColumns(uint64_t blocks) {
  if (blocks == 0) return 1;
  if (blocks > widestPlot) return widestPlot;
  return static_cast<uint32_t>(blocks * (widestPlot / blocks));
}

uint32_t plotSectionHeight(std::size_t patterns) {
  return headerHeight + static_cast<uint32_t>(patterns) * bandHeight + footerHeight;
}

// One threshold serves all patterns, and a full level of 54 makes bars one row a level. At 24
// blocks a second, 48, 60 and 72 blocks are 2.0, 2.5 and 3.0 s.
PlotScale slopePlotScale(std::size_t patterns, uint8_t threshold, uint16_t durationBlocks) {
  return {std::vector<uint8_t>(patterns, threshold), 54,
          "threshold " + std::to_string(threshold) + ", " +
              (durationBlocks == 48 ? "2.0" : durationBlocks == 60 ? "2.5" : "3.0") + " s"};
}

IndexedPicture drawLevelPlot(std::span<const PlotPattern> patterns, std::span<const PlotTrack> tracks,
                             uint8_t threshold, uint16_t durationBlocks) {
  return drawLevelPlot(patterns, tracks, slopePlotScale(patterns.size(), threshold, durationBlocks));
}

// `scale.thresholds` needs an entry for each pattern, and a pattern's index is also its channel in
// the levels and coincidences. The levels must cover blocks 0 to track.blocks - 1. Without tracks
// the picture is one section holding just the settings text.
IndexedPicture drawLevelPlot(std::span<const PlotPattern> patterns, std::span<const PlotTrack> tracks,
                             const PlotScale& scale) {
  uint32_t widest = 1;
  for (const PlotTrack& track : tracks) widest = std::max(widest, plotColumns(track.blocks));
  const uint32_t sectionHeight = plotSectionHeight(patterns.size());
  IndexedPicture picture;
  picture.width = labelWidth + widest;
  picture.height = sectionHeight * static_cast<uint32_t>(std::max<std::size_t>(tracks.size(), 1));
  picture.pixels.assign(static_cast<std::size_t>(picture.width) * picture.height, background);

  drawText(picture, 4, 2, asciiBytes(scale.settings), remarkColour, labelWidth);
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    const PlotTrack& track = tracks[t];
    const uint32_t top = static_cast<uint32_t>(t) * sectionHeight;
    // At least one block, since the time scale divides by the count.
    const ColumnMap map{std::max<uint64_t>(track.blocks, 1), plotColumns(track.blocks)};
    drawText(picture, labelWidth + 2, top + 2, cp866Bytes(track.file), titleColour, picture.width);
    for (std::size_t p = 0; p < patterns.size(); ++p) {
      drawBand(picture, patterns[p], static_cast<uint16_t>(p), track, map,
               top + headerHeight + static_cast<uint32_t>(p) * bandHeight, scale.thresholds[p], scale.fullLevel);
    }
    drawTimeScale(picture, map, track.blocks, top + sectionHeight - footerHeight);
    // A line between one recording's scale and the next one's name.
    for (uint32_t x = 0; x < picture.width; ++x) putPixel(picture, x, top + sectionHeight - 1, frameColour);
  }
  return picture;
}

}  // namespace scan
