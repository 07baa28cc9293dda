#pragma once
// The one layout of every sound file the program keeps: a 44-byte RIFF WAVE header, 18432 samples of 16-bit
// signed mono at 6144 Hz (exactly 3.0 s) and a 256-byte LIST/INFO chunk; 37164 bytes in all. Pattern files
// and check files differ only in the INFO chunk's name text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace storage {

constexpr uint32_t wavFileLength = 37164;
constexpr uint32_t wavHeaderSize = 44;
constexpr uint32_t wavSampleCount = 18432;
constexpr uint32_t wavDataSize = wavSampleCount * 2;  // 36864
constexpr uint32_t infoChunkSize = 256;
constexpr uint32_t infoChunkOffset = wavHeaderSize + wavDataSize;  // 36908
static_assert(infoChunkOffset + infoChunkSize == wavFileLength);

// File offsets the catalogue reads and rewrites in place.
constexpr uint32_t creationStampOffset = 37084;
constexpr uint32_t creationStampLength = 18;
constexpr uint32_t remarkAreaOffset = 37112;
constexpr uint32_t remarkAreaSize = 52;
static_assert(remarkAreaOffset + remarkAreaSize == wavFileLength);

constexpr uint32_t remarkCapacity = 32;

// The recording buffer holds 256 samples more than a pattern: the first block of a recording is dropped, and a
// pattern's samples are elements 256..18687.
constexpr uint32_t patternBufferSamples = 18688;
constexpr uint32_t patternFirstSample = 256;

using FourCc = std::array<uint8_t, 4>;

// The 44-byte header, field by field; the defaults are the only values the program writes.
struct WavHeader {
  FourCc riffId{'R', 'I', 'F', 'F'};
  uint32_t riffSize = wavFileLength - 8;
  FourCc formType{'W', 'A', 'V', 'E'};
  FourCc formatId{'f', 'm', 't', ' '};
  uint32_t formatSize = 16;
  uint16_t formatTag = 1;  // PCM
  uint16_t channels = 1;
  uint32_t samplesPerSecond = 6144;
  uint32_t bytesPerSecond = 12288;
  uint16_t blockAlign = 2;
  uint16_t bitsPerSample = 16;
  FourCc dataId{'d', 'a', 't', 'a'};
  uint32_t dataSize = wavDataSize;
};

std::array<uint8_t, wavHeaderSize> encodeWavHeader(const WavHeader& header);

constexpr uint32_t copyrightTextSize = 39;
constexpr uint32_t artistTextSize = 30;
constexpr uint32_t sourceTextSize = 61;
constexpr uint32_t creationFieldSize = 20;
constexpr uint32_t patternNameSize = 51;
constexpr uint32_t checkNameSize = 52;

// The 256-byte LIST/INFO chunk. `nameArea` is the 52 bytes from file offset 37112 to the end: in a pattern
// file the 51-byte name text (the remark, NUL-padded) and, in the place of INAM's pad byte, the remark
// length; in a check file the 52-byte name text.
struct InfoChunk {
  std::array<uint8_t, copyrightTextSize> copyrightText{};
  std::array<uint8_t, artistTextSize> artistText{};
  std::array<uint8_t, sourceTextSize> sourceText{};
  std::array<uint8_t, creationFieldSize> creationField{};
  uint32_t nameSize = patternNameSize;
  std::array<uint8_t, remarkAreaSize> nameArea{};
};

// The project's own notice, author and source texts, each exactly its field, NUL-padded.
extern const std::array<uint8_t, copyrightTextSize> orvanneCopyrightText;
extern const std::array<uint8_t, artistTextSize> orvanneArtistText;
extern const std::array<uint8_t, sourceTextSize> orvanneSourceText;

// The remark area as it stands in a pattern file: the 32 remark bytes, 19 NULs, the remark length.
std::array<uint8_t, remarkAreaSize> buildRemarkArea(uint8_t remarkLength,
                                                    std::span<const uint8_t, remarkCapacity> remarkText);

InfoChunk buildPatternInfoChunk(std::span<const uint8_t, creationStampLength> creationStamp, uint8_t remarkLength,
                                std::span<const uint8_t, remarkCapacity> remarkText);
// The name text "Check-file to Pattern-XXX", 26 blanks and a NUL.
InfoChunk buildCheckInfoChunk(std::span<const uint8_t, creationStampLength> creationStamp, uint8_t patternNumber);

std::array<uint8_t, infoChunkSize> encodeInfoChunk(const InfoChunk& chunk);

// Samples as the file stores them: 16-bit little-endian, two's complement.
void encodeSamples(std::span<const int16_t> samples, std::span<uint8_t> out);
void decodeSamples(std::span<const uint8_t> bytes, std::span<int16_t> out);

}  // namespace storage
