#pragma once
// --merge: the JSON Lines outputs of several runs (the parts of an archive scanned apart) joined into one
// report, its rows sorted by file (byte order of the name) and time, rows of one file and time in the order
// their output held them; and, with --summary, the coincidences of each pattern counted. The merge of a single
// run's output over a sorted list is that output, so the parts' merge is byte for byte what one run gives.

#include <cstdio>

#include "scan/scan_options.hpp"

namespace scan {

// Exit status 0, or 2 when an output cannot be read or holds a line that is not one of the scanner's rows
// (named with its file and line), or the summary cannot be written; nothing is printed then.
int mergeOutputs(const ScanOptions& options, std::FILE* out, std::FILE* err);

}  // namespace scan
