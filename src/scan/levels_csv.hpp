#pragma once
// The levels file of --levels: one CSV row per block of every recording, with the level of every compared
// pattern, for tuning thresholds and patterns in a spreadsheet.
//
//   file,block,time,p003,p007
//   night.wav,0,0.042,0,2

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "scan/level_engine.hpp"

namespace scan {

std::string levelsCsvHeader(std::span<const uint8_t> patternNumbers);

// Rows for the table's first `blocks` blocks; false when the write fails.
bool writeLevelsCsvRows(std::FILE* out, const std::string& file, const LevelTable& table, uint32_t blocks,
                        uint64_t firstSample = 0);

}  // namespace scan
