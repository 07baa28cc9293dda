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

}  // namespace scan
