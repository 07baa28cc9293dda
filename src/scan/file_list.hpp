#pragma once
// The recordings a run scans: those named on the command line, then those of a list file, and of them, with
// --shard, only one part. The parts depend on the set of files alone (not on the order they are given in), so
// N runs with the same list, each with its own K, scan every file exactly once between them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scan/scan_options.hpp"

namespace scan {

// One path a line; empty lines are skipped, everything else (blanks included) is the path. "-" reads standard
// input. False, with the reason, when the list cannot be read.
bool appendListedFiles(const std::string& listFile, std::vector<std::string>& files, std::string& error);

// The work of a file for balancing the parts: its duration in samples of 6144 Hz (0 when unknown).
using FileWeight = std::function<uint64_t(const std::string&)>;

// The duration the file's header states; 0 when it cannot be read (the run that gets it says why).
uint64_t headerWeight(const std::string& path);

// Part `shard` of `files`, in the order given. The files are dealt out longest first (equal lengths in byte
// order of the path), each to the part with the least work so far (the lowest of equal ones).
std::vector<std::string> shardFiles(const std::vector<std::string>& files, Shard shard, const FileWeight& weight);

// The command line's files, the listed ones and the shard applied: the list `options.files` the scan takes.
bool resolveFiles(ScanOptions& options, std::string& error);

}  // namespace scan
