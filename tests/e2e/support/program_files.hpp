#pragma once
// Inputs for whole runs of the program: sounds made from a seed and pattern files made as the program makes them.

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

constexpr uint32_t sampleRate = 6144;

// Noise from a seed, at a level a pattern accepts: each seed gives a sound unlike every other seed's.
std::vector<int16_t> noise(uint32_t seed, double seconds);

// The 37164 bytes of a pattern file holding `samples` (its 18432), the remark and the 18-character creation
// stamp (blank when empty), as the program writes one.
std::string patternFile(const std::vector<int16_t>& samples, const std::string& remark,
                        const std::string& created = "");

}  // namespace e2e
