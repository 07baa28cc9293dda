#include "scan/coincidence_actions.hpp"

#include <algorithm>
#include <climits>

#include "scan/text_formats.hpp"

namespace scan {

namespace {

// Why a check file could not be written, where the scanner can tell: a recording's name can make a check
// file's name longer than a directory entry may be.
std::string checkFileProblem(const std::string& relativePath) {
  const std::size_t name = relativePath.size() - relativePath.rfind('\\') - 1;
  if (name > NAME_MAX) {
    return ": its name is " + std::to_string(name) + " bytes long, more than the " + std::to_string(NAME_MAX) +
           " a file name may have";
  }
  return {};
}

}  // namespace

void actOnCoincidences(ScanContext& context, const std::string& file, const std::string& stem,
                       const ConditionedInput& input, const std::vector<Coincidence>& found) {
  for (const Coincidence& c : found) {
    const ScanPattern& pattern = context.set.patterns[c.channel];
    const uint64_t milliseconds = blockEndMilliseconds(c.block, input.firstSample);
    context.report.row({file, milliseconds, pattern.number, pattern.remark, c.level});
    if (!context.outputs.checkFiles.dos) continue;
    if (!writeScanCheckFile(context.outputs.checkFiles, input, c.block, pattern.number, stem)) {
      const std::string relative = checkFilePath(pattern.number, stem, milliseconds);
      std::string path = *context.options.checkFilesDirectory + "/" + relative;
      std::replace(path.begin(), path.end(), '\\', '/');
      std::fprintf(context.err, "orvanne-scan: cannot write the check file %s%s\n", path.c_str(),
                   checkFileProblem(relative).c_str());
      context.checkFileFailed = true;
    }
  }
}

}  // namespace scan
