#pragma once
// One recording of a scan, from its sound to its rows, check files, levels and plot track. Its sound comes
// from the decoder a piece at a time and is conditioned and compared a window at a time, so that a scan holds
// a few minutes of any recording, however long.

#include <cstddef>
#include <string>

#include "platform/host/sound_file_decoder.hpp"
#include "scan/scan_context.hpp"

namespace scan {

struct RecordingOutcome {
  bool readable = true;  // else it was named on standard error and skipped (from where it failed)
  int firstPattern = 0;  // with --first: the pattern number of its first coincidence
};

// Recording `index` of the decoder's files; `label` names it on the progress line ("[2/5] night.flac"), `stem`
// its check files.
RecordingOutcome scanRecording(ScanContext& context, platform::SoundFileDecoder& decoder, std::size_t index,
                               const std::string& stem, const std::string& label);

}  // namespace scan
