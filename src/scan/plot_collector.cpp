/*
 * Joins the windows of each recording into one table and draws them all at the end. startRecording
 * must come before the first add, which extends the last track, and windows must arrive in block
 * order without gaps.
 */
#include "scan/plot_collector.hpp"

#include "scan/png_file.hpp"

namespace scan {

void PlotCollector::startRecording(const std::string& file, uint16_t patterns) {
  // The track keeps a plain pointer to the table, which stays valid when tables_ grows because
  // only the owning pointers move.
  auto table = std::make_unique<LevelTable>();
  table->patterns = patterns;
  tracks_.push_back({file, table.get(), 0, {}});
  tables_.push_back(std::move(table));
}

void PlotCollector::add(const LevelTable& window, const std::vector<Coincidence>& found) {
  PlotTrack& track = tracks_.back();
  LevelTable& table = *tables_.back();
  table.levels.insert(table.levels.end(), window.levels.begin(),
                      window.levels.begin() + static_cast<std::ptrdiff_t>(window.blocks) * window.patterns);
  table.blocks += window.blocks;
  track.blocks = table.blocks;
  track.coincidences.insert(track.coincidences.end(), found.begin(), found.end());
}

bool PlotCollector::write(std::FILE* out, std::span<const PlotPattern> patterns, const PlotScale& scale,
                          std::string& error) const {
  const IndexedPicture picture = drawLevelPlot(patterns, tracks_, scale);
  return writePng(out, picture, error);
}

}  // namespace scan
