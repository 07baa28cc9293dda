// orvanne-scan: the detector of comparison mode, listening to sound files as fast as the machine allows.

#include <cstdio>
#include <string>
#include <vector>

#include "scan/scan_options.hpp"
#include "scan/scan_run.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const scan::ParsedOptions parsed = scan::parseScanOptions(arguments);
  if (!parsed.ok) {
    std::fprintf(stderr, "orvanne-scan: %s\n\n%s", parsed.error.c_str(), scan::scanUsage());
    return scan::badUseStatus;
  }
  return scan::runScan(parsed.options, stdout, stderr);
}
