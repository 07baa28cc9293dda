#pragma once
// Comparison mode's grid and states, for --as-comparison. A comparison started from the command line (/i)
// does not hear its input from the first sample, nor from the states the program starts with:
// - its first block begins where the card's capture starts, after start-up's steps have taken their machine
//   time (three waits for the vertical retrace while the comparison screen is built, and the port accesses
//   of start-up and of drawing the screen, more with more patterns): about 312 samples in on the virtual
//   clock, and the program's host states the exact sample at the end of the run;
// - the smoothing filter and the slope coder go on from where the preparation of the last compared pattern
//   left them;
// - the history's pseudo-random words come from a generator that the performance test has already run on:
//   a history and a mask of words for each of the three lengths.
// The scanner's default starts every recording at its first sample with the states of program start, so its
// first blocks (until the 72 blocks of the history hold input) and its block times differ a little from a
// comparison run over the same file.

#include <cstdint>
#include <cstdio>

#include "scan/conditioned_input.hpp"
#include "scan/pattern_set.hpp"
#include "scan/scan_options.hpp"

namespace scan {

// Blocks from `firstSample` on, from the states the start of comparison mode leaves after preparing `set`'s
// patterns (those of the run's /p list, all acceptable).
InputStart comparisonStart(uint64_t firstSample, const PatternSet& set);

// The start of every recording of the scan: comparisonStart with --as-comparison, else the file's first
// sample and the program's start states.
InputStart inputStartFor(const ScanOptions& options, const PatternSet& set);

// With --as-comparison, says on `err` where the scan cannot be the run it follows: comparison mode refuses to
// start with a pattern it does not accept, and compares at most 12 patterns.
void noteComparisonLimits(const ScanOptions& options, const PatternSet& set, std::FILE* err);

}  // namespace scan
