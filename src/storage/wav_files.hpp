#pragma once
// Writing and reading the program's sound files: pattern files from the recording buffer, check files from the
// capture ring, and a pattern's samples back into the recording buffer for playback and preparation. Each is a
// plain create (or open), write (or read), close; each returns false when a DOS step fails or a write falls
// short, and the caller then ends the program through its file error exit.

#include <cstdint>
#include <span>
#include <string_view>

#include "matching/conditioning.hpp"
#include "platform/dos/dos_files.hpp"
#include "storage/wav_layout.hpp"

namespace storage {

constexpr uint32_t patternBufferBytes = patternBufferSamples * 2;  // 37376

// `PatternBuffer` as it lies in conventional memory: 18688 little-endian 16-bit samples; a pattern is elements
// 256..18687.
using PatternBufferBytes = std::span<uint8_t, patternBufferBytes>;
using ConstPatternBufferBytes = std::span<const uint8_t, patternBufferBytes>;

// Creates (or truncates) the file and writes header, elements 256..18687 of the buffer and the pattern's INFO
// chunk with the creation stamp and the remark as its slot holds it.
bool writePatternFile(platform::DosFiles& dos, std::string_view path, ConstPatternBufferBytes patternBuffer,
                      std::span<const uint8_t, creationStampLength> creationStamp, uint8_t remarkLength,
                      std::span<const uint8_t, remarkCapacity> remarkText);

// Records a pattern's file anew without putting the old one at risk: the same file is written first under a
// name of its own (the pattern's with the extension TMP), and only once it is whole does it take the
// pattern's name, the old file deleted just before. A step that fails takes the new file away again and
// leaves the old pattern as it was (a full disk must not cost the user both recordings).
bool replacePatternFile(platform::DosFiles& dos, std::string_view path, ConstPatternBufferBytes patternBuffer,
                        std::span<const uint8_t, creationStampLength> creationStamp, uint8_t remarkLength,
                        std::span<const uint8_t, remarkCapacity> remarkText);

// Writes the capture ring in time order, from `ringPosition` (where the next block would go: the oldest sample)
// to the end and then from 0. The ring is copied first, before any DOS call: nothing in between can let the
// block handler run, so the file holds one moment's 3.0 s even though capture goes on meanwhile.
bool writeCheckFile(platform::DosFiles& dos, std::string_view path, std::span<const int16_t, wavSampleCount> ring,
                    uint16_t ringPosition, uint8_t patternNumber,
                    std::span<const uint8_t, creationStampLength> creationStamp);

// The same from the block handler's ring as it stands.
bool writeCheckFile(platform::DosFiles& dos, std::string_view path, const matching::CaptureRing& ring,
                    uint8_t patternNumber, std::span<const uint8_t, creationStampLength> creationStamp);

// Reads the 36864 data bytes of a pattern file into elements 256..18687 of the buffer. A failing open, read or
// close fails, and so does a read that gives fewer bytes: the file has been cut since the catalogue checked
// its length. The move's result is not looked at.
bool readPatternSamples(platform::DosFiles& dos, std::string_view path, PatternBufferBytes patternBuffer);

}  // namespace storage
