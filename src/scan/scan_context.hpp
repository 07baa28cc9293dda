#pragma once
// What the recordings of one scan share: the options, the patterns and the engine made from them, and the
// outputs every recording adds to.

#include <cstdio>

#include "detector/spectral_detector.hpp"
#include "scan/level_engine.hpp"
#include "scan/pattern_set.hpp"
#include "scan/plot_collector.hpp"
#include "scan/progress_line.hpp"
#include "scan/report_writer.hpp"
#include "scan/scan_options.hpp"
#include "scan/scan_outputs.hpp"

namespace scan {

struct ScanContext {
  const ScanOptions& options;
  const PatternSet& set;
  const LevelEngine& engine;
  ScanOutputs& outputs;
  ReportWriter& report;
  PlotCollector& plot;
  ProgressLine& progress;
  std::FILE* err;
  bool checkFileFailed = false;  // a check file could not be written (and was named)
  bool levelsFailed = false;     // a write of the levels file failed
  const std::vector<detector::SpectralPattern>* spectral = nullptr;  // with --detector=spectral, in set's order
  const detector::Rivals* spectralRivals = nullptr;                  // and which of them are alike
};

}  // namespace scan
