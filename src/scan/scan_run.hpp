#pragma once
// One run of orvanne-scan: the patterns are read and prepared once and the outputs made, then each recording
// in turn is decoded, conditioned, correlated on all cores, and its coincidences are printed and acted on.

#include <cstdio>

#include "scan/scan_options.hpp"

namespace scan {

inline constexpr int badUseStatus = 2;  // a bad option, an unreadable file, a failed write

// The exit status: the pattern number of the first coincidence with --first, else 0, or 2 when something
// could not be read or written (the other recordings are scanned all the same, unless it was the report).
int runScan(const ScanOptions& options, std::FILE* out, std::FILE* err);

}  // namespace scan
