/*
 * Chooses the sample and the conditioning states a scan begins from, taking the filter and slope
 * states from the prepared pattern set, and reports on `err` where the scan departs from a
 * comparison run. The set must therefore be complete before any of these functions is called.
 */
#include "scan/comparison_start.hpp"

namespace scan {

InputStart comparisonStart(uint64_t firstSample, const PatternSet& set) {
  InputStart start;
  start.firstSample = firstSample;
  start.smoothing = set.smoothingAfter;
  start.slope = set.slopeAfter;
  // The performance test at start-up fills the history and the first mask with the generator's words before
  // it measures each of the lengths 2.0, 2.5 and 3.0 s.
  matching::BitHistory scratch{};
  // Only the advance of `start.random` matters here, and the words in `scratch` are dropped. Each
  // length draws two fills, one for the history and one for the mask, so the generator moves on by
  // six fills in all.
  for (int length = 0; length < 3; ++length) {
    matching::fillPseudoRandom(scratch, start.random);
    matching::fillPseudoRandom(scratch, start.random);
  }
  return start;
}

InputStart inputStartFor(const ScanOptions& options, const PatternSet& set) {
  if (!options.comparisonStart) return {};
  return comparisonStart(*options.comparisonStart, set);
}

// These are messages only: the scan goes on with the patterns it has.
void noteComparisonLimits(const ScanOptions& options, const PatternSet& set, std::FILE* err) {
  if (!options.comparisonStart) return;
  for (const PatternProblem& problem : set.problems) {
    if (problem.kind == PatternProblemKind::refused) {
      std::fprintf(err,
                   "orvanne-scan: comparison mode would refuse to start with pattern %03u: leave it out of --only "
                   "to follow a run of the others\n",
                   static_cast<unsigned>(problem.number));
    }
  }
  if (set.patterns.size() > matching::channelCount) {
    std::fprintf(err, "orvanne-scan: comparison mode compares at most %zu patterns; --as-comparison scans %zu\n",
                 matching::channelCount, set.patterns.size());
  }
}

}  // namespace scan
