/*
 * Gathers the paths to scan and, on request, keeps one balanced part of them. resolveFiles appends
 * the listed paths to those already in the options before it shards, because the dealing has to
 * see the whole set. If the list fails, nothing is sharded.
 */
#include "scan/file_list.hpp"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <numeric>

#include "platform/host/sound_file_length.hpp"

namespace scan {

bool appendListedFiles(const std::string& listFile, std::vector<std::string>& files, std::string& error) {
  std::ifstream opened;
  if (listFile != "-") {
    opened.open(listFile, std::ios::binary);
    if (!opened) {
      error = "cannot read the file list " + listFile;
      return false;
    }
  }
  std::istream& in = listFile == "-" ? std::cin : opened;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) files.push_back(line);
  }
  // The loop ends alike at end of input and on a read error; paths read before the error stay in
  // `files`.
  if (in.bad()) {
    error = "cannot read the file list " + listFile;
    return false;
  }
  return true;
}

uint64_t headerWeight(const std::string& path) { return platform::announcedCardSamples(path).value_or(0); }

std::vector<std::string> shardFiles(const std::vector<std::string>& files, Shard shard, const FileWeight& weight) {
  std::vector<uint64_t> weights;
  weights.reserve(files.size());
  // Weighed once here, not in each comparison of the sort.
  for (const std::string& file : files) weights.push_back(weight(file));
  std::vector<std::size_t> order(files.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (weights[a] != weights[b]) return weights[a] > weights[b];
    return files[a] < files[b];
  });
  std::vector<uint64_t> load(shard.count, 0);
  std::vector<bool> taken(files.size(), false);
  for (const std::size_t f : order) {
    // Weights 5, 4 and 3 for two parts: 5 goes to part 1 (load 6), 4 to part 2 (load 5), 3 to part
    // 2 again. `shard.count` must be at least 1.
    const auto least = std::min_element(load.begin(), load.end());
    *least += weights[f];
    // A file of no known length still counts a little, so that many of them are spread too.
    *least += 1;
    // Parts are numbered from 1.
    taken[f] = static_cast<uint32_t>(least - load.begin()) + 1 == shard.index;
  }
  std::vector<std::string> part;
  // Walking by index restores the given order.
  for (std::size_t f = 0; f < files.size(); ++f) {
    if (taken[f]) part.push_back(files[f]);
  }
  return part;
}

bool resolveFiles(ScanOptions& options, std::string& error) {
  if (options.filesFrom && !appendListedFiles(*options.filesFrom, options.files, error)) return false;
  if (options.shard) options.files = shardFiles(options.files, *options.shard, headerWeight);
  return true;
}

}  // namespace scan
