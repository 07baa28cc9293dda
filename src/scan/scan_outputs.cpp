/*
 * Opens the optional outputs in a fixed order, levels, plot, then check files, and stops at the
 * first failure; files opened before it stay owned by `outputs`, which closes them when it is
 * destroyed.
 */
#include "scan/scan_outputs.hpp"

#include <string>

namespace scan {

namespace {

bool openOutput(const std::optional<std::string>& path, const char* mode, OwnedFile& file, std::FILE* err) {
  // An output that was not asked for counts as success and leaves `file` null, which is how later
  // code knows to skip it.
  if (!path) return true;
  file.reset(std::fopen(path->c_str(), mode));
  if (!file) std::fprintf(err, "orvanne-scan: cannot write %s\n", path->c_str());
  return file != nullptr;
}

}  // namespace

bool openScanOutputs(const ScanOptions& options, ScanOutputs& outputs, std::FILE* err) {
  if (!openOutput(options.levelsFile, "w", outputs.levels, err)) return false;
  if (!openOutput(options.plotFile, "wb", outputs.plot, err)) return false;
  if (options.checkFilesDirectory) {
    std::string error;
    if (!openCheckFiles(*options.checkFilesDirectory, outputs.checkFiles, error)) {
      std::fprintf(err, "orvanne-scan: %s\n", error.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace scan
