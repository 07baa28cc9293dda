#pragma once
// What a scan does at each coincidence: a row of the report and, with --check-files, the check file of the
// three seconds before it.

#include <string>
#include <vector>

#include "scan/coincidences.hpp"
#include "scan/conditioned_input.hpp"
#include "scan/scan_context.hpp"

namespace scan {

// `input` holds the blocks of the coincidences and the 71 before each. A check file that cannot be written
// is named on standard error and the scan goes on.
void actOnCoincidences(ScanContext& context, const std::string& file, const std::string& stem,
                       const ConditionedInput& input, const std::vector<Coincidence>& found);

}  // namespace scan
