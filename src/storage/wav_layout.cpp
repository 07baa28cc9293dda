/*
 * Lays out the bytes around a sound file's samples, the RIFF header and the LIST/INFO chunk, and
 * converts samples to and from file bytes. An INFO chunk is made in two steps: a builder fills an
 * InfoChunk from a common base and adds the name area of a pattern or a check file, then
 * encodeInfoChunk writes it out through a cursor that moves on with each field. The file offsets
 * in the header follow from the order and sizes of these fields, so a change to one field moves
 * all that come after it.
 */
#include "storage/wav_layout.hpp"

#include <algorithm>

#include "storage/little_endian.hpp"
#include "storage/text_bytes.hpp"

namespace storage {

namespace {

// A text placed at the start of a field of `Size` bytes, the rest NUL.
template <size_t Size, size_t N>
constexpr std::array<uint8_t, Size> nulPadded(const std::array<uint8_t, N>& text) {
  // Strictly less: a 38-byte text fits a 39-byte field, while a 39-byte one stops the build.
  static_assert(N < Size, "the field keeps at least one NUL");
  std::array<uint8_t, Size> field{};
  std::copy(text.begin(), text.end(), field.begin());
  return field;
}

constexpr auto copyrightWording = textBytes("Copyright (C) 2024-2025 Orvanne Group.");
constexpr auto artistWording = textBytes("Orvanne Group\r\nme@example.org");
constexpr auto sourceWording = textBytes("Orvanne v6.1 sound pattern tool\r\nhttps://example.org/orvanne");
// The wordings are counted by hand so that an edit which changes a length is noticed when
// compiling. The artist text is two lines joined by CR LF, 13 + 2 + 14 = 29 bytes, one short of
// its field.
static_assert(copyrightWording.size() == 38);
static_assert(artistWording.size() == 13 + 2 + 14);
static_assert(sourceWording.size() == 31 + 2 + 27);

constexpr auto checkNamePrefix = textBytes("Check-file to Pattern-");

// Where the next field of a chunk goes.
struct ChunkCursor {
  std::span<uint8_t> out;
  // The put functions advance this without comparing it with the size of `out`, so the fields
  // written must add up to no more than that.
  size_t at = 0;
};

// The array bound of 5 admits a four-letter literal with its NUL; the loop leaves the NUL out.
void putId(ChunkCursor& cursor, const char (&fourCc)[5]) {
  for (int i = 0; i < 4; ++i) cursor.out[cursor.at++] = static_cast<uint8_t>(fourCc[i]);
}

void putNumber(ChunkCursor& cursor, uint32_t value) {
  putLe32(cursor.out.subspan(cursor.at), value);
  cursor.at += 4;
}

void putBytes(ChunkCursor& cursor, std::span<const uint8_t> data) {
  std::copy(data.begin(), data.end(), cursor.out.begin() + static_cast<std::ptrdiff_t>(cursor.at));
  cursor.at += data.size();
}

// RIFF keeps every chunk at an even offset: an odd-sized text is followed by one NUL.
void putPad(ChunkCursor& cursor) { cursor.out[cursor.at++] = 0; }

// What both kinds of file share. The stamp takes 18 of the 20 bytes of creationField, and the last
// two stay NUL from the member's initialiser. The caller still has to set the name size and area.
InfoChunk infoChunkBase(std::span<const uint8_t, creationStampLength> creationStamp) {
  InfoChunk chunk;
  chunk.copyrightText = orvanneCopyrightText;
  chunk.artistText = orvanneArtistText;
  chunk.sourceText = orvanneSourceText;
  std::copy(creationStamp.begin(), creationStamp.end(), chunk.creationField.begin());
  return chunk;
}

}  // namespace

// The initialisers are constant expressions, so these arrays are ready before any dynamic
// initialisation runs.
const std::array<uint8_t, copyrightTextSize> orvanneCopyrightText = nulPadded<copyrightTextSize>(copyrightWording);
const std::array<uint8_t, artistTextSize> orvanneArtistText = nulPadded<artistTextSize>(artistWording);
const std::array<uint8_t, sourceTextSize> orvanneSourceText = nulPadded<sourceTextSize>(sourceWording);

// Each field is put at its own offset instead of copying the struct, so the result depends neither
// on the compiler's padding nor on the machine's byte order.
std::array<uint8_t, wavHeaderSize> encodeWavHeader(const WavHeader& header) {
  std::array<uint8_t, wavHeaderSize> out{};
  std::span<uint8_t> bytes(out);
  std::copy(header.riffId.begin(), header.riffId.end(), bytes.begin());
  putLe32(bytes.subspan(4), header.riffSize);
  std::copy(header.formType.begin(), header.formType.end(), bytes.begin() + 8);
  std::copy(header.formatId.begin(), header.formatId.end(), bytes.begin() + 12);
  putLe32(bytes.subspan(16), header.formatSize);
  putLe16(bytes.subspan(20), header.formatTag);
  putLe16(bytes.subspan(22), header.channels);
  putLe32(bytes.subspan(24), header.samplesPerSecond);
  putLe32(bytes.subspan(28), header.bytesPerSecond);
  putLe16(bytes.subspan(32), header.blockAlign);
  putLe16(bytes.subspan(34), header.bitsPerSample);
  std::copy(header.dataId.begin(), header.dataId.end(), bytes.begin() + 36);
  putLe32(bytes.subspan(40), header.dataSize);
  return out;
}

std::array<uint8_t, remarkAreaSize> buildRemarkArea(uint8_t remarkLength,
                                                    std::span<const uint8_t, remarkCapacity> remarkText) {
  std::array<uint8_t, remarkAreaSize> area{};
  // All 32 bytes are copied whatever remarkLength says, so bytes beyond the length reach the file
  // too.
  std::copy(remarkText.begin(), remarkText.end(), area.begin());
  area[remarkAreaSize - 1] = remarkLength;
  return area;
}

InfoChunk buildPatternInfoChunk(std::span<const uint8_t, creationStampLength> creationStamp, uint8_t remarkLength,
                                std::span<const uint8_t, remarkCapacity> remarkText) {
  InfoChunk chunk = infoChunkBase(creationStamp);
  chunk.nameSize = patternNameSize;
  chunk.nameArea = buildRemarkArea(remarkLength, remarkText);
  return chunk;
}

InfoChunk buildCheckInfoChunk(std::span<const uint8_t, creationStampLength> creationStamp, uint8_t patternNumber) {
  InfoChunk chunk = infoChunkBase(creationStamp);
  chunk.nameSize = checkNameSize;
  // Blanks go in first and the text over them: the prefix takes bytes 0..21, the digits 22..24,
  // blanks remain in 25..50 and the NUL ends the area at 51. Pattern 7 gives "Check-file to
  // Pattern-007".
  chunk.nameArea.fill(' ');
  std::copy(checkNamePrefix.begin(), checkNamePrefix.end(), chunk.nameArea.begin());
  putThreeDigits(std::span<uint8_t, 3>(chunk.nameArea.data() + checkNamePrefix.size(), 3), patternNumber);
  chunk.nameArea[checkNameSize - 1] = 0;
  return chunk;
}

std::array<uint8_t, infoChunkSize> encodeInfoChunk(const InfoChunk& chunk) {
  std::array<uint8_t, infoChunkSize> out{};
  ChunkCursor cursor{out};
  putId(cursor, "LIST");
  // A RIFF size leaves out the id and the size field themselves: 256 - 8 = 248.
  putNumber(cursor, infoChunkSize - 8);
  putId(cursor, "INFO");
  putId(cursor, "ICOP");
  putNumber(cursor, copyrightTextSize);
  putBytes(cursor, chunk.copyrightText);
  // The pad byte is not counted in the size written above: 39 bytes of text take 40 in the file.
  putPad(cursor);
  putId(cursor, "IART");
  putNumber(cursor, artistTextSize);
  putBytes(cursor, chunk.artistText);
  putId(cursor, "ISRC");
  putNumber(cursor, sourceTextSize);
  putBytes(cursor, chunk.sourceText);
  putPad(cursor);
  // This header starts at byte 168 of the chunk, so the stamp lies at 176, which is file offset
  // 36908 + 176 = 37084, the creationStampOffset.
  putId(cursor, "ICRD");
  putNumber(cursor, creationFieldSize);
  putBytes(cursor, chunk.creationField);
  putId(cursor, "INAM");
  putNumber(cursor, chunk.nameSize);
  // The name area runs to the end of the chunk: in a pattern file its last byte, INAM's pad byte, carries the
  // remark length.
  putBytes(cursor, chunk.nameArea);
  return out;
}

// `out` must hold two bytes for each sample; this is not checked. A negative sample keeps its bit
// pattern: -2 becomes 0xFFFE, stored as FE FF.
void encodeSamples(std::span<const int16_t> samples, std::span<uint8_t> out) {
  for (size_t i = 0; i < samples.size(); ++i) putLe16(out.subspan(2 * i), static_cast<uint16_t>(samples[i]));
}

// Stops at the shorter side. An odd last byte is ignored, so 5 bytes give two samples, and
// elements of `out` beyond that keep their old values.
void decodeSamples(std::span<const uint8_t> bytes, std::span<int16_t> out) {
  for (size_t i = 0; i < out.size() && 2 * i + 1 < bytes.size(); ++i)
    out[i] = static_cast<int16_t>(getLe16(bytes.subspan(2 * i)));
}

}  // namespace storage
