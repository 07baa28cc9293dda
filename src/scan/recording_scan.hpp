#pragma once
// One recording of a scan, from its sound to its rows, check files, levels and plot track.

#include <string>

#include "scan/decode_ahead.hpp"
#include "scan/scan_context.hpp"

namespace scan {

struct RecordingOutcome {
  bool readable = true;  // else it was named on standard error and skipped
  int firstPattern = 0;  // with --first: the pattern number of its first coincidence
};

// `label` names the recording on the progress line ("[2/5] night.flac"), `stem` its check files.
RecordingOutcome scanRecording(ScanContext& context, const std::string& file, const std::string& stem,
                               const std::string& label, DecodeAhead& decoding);

}  // namespace scan
