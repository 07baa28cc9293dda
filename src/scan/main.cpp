// orvanne-scan: the detector of comparison mode, listening to sound files as fast as the machine allows.

#include <cstdio>
#include <string>
#include <vector>

#include "scan/file_list.hpp"
#include "scan/pattern_listing.hpp"
#include "scan/report_merge.hpp"
#include "scan/scan_options.hpp"
#include "scan/scan_run.hpp"
#include "version/version.hpp"

// Passes control to the first mode that applies, in the order version, list, merge, scan, and
// returns that mode's status.
int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  scan::ParsedOptions parsed = scan::parseScanOptions(arguments);
  if (!parsed.ok) {
    std::fprintf(stderr, "orvanne-scan: %s\n\n%s", parsed.error.c_str(), scan::scanUsage());
    return scan::badUseStatus;
  }
  scan::ScanOptions& options = parsed.options;
  // Help outranks the three modes that follow: with it set they are skipped and control goes on to
  // resolveFiles and runScan.
  if (!options.help && options.version) {
    std::printf("orvanne-scan %s\n", version::description);
    return 0;
  }
  if (!options.help && options.list) return scan::listPatterns(options, stdout, stderr);
  if (!options.help && options.merge) return scan::mergeOutputs(options, stdout, stderr);
  std::string error;
  // Listing and merging have returned by now, so they run without the input files being resolved.
  if (!scan::resolveFiles(options, error)) {
    std::fprintf(stderr, "orvanne-scan: %s\n", error.c_str());
    return scan::badUseStatus;
  }
  return scan::runScan(options, stdout, stderr);
}
