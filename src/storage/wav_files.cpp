#include "storage/wav_files.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "storage/dos_io.hpp"

namespace storage {

namespace {

constexpr uint32_t patternDataAt = patternFirstSample * 2;  // byte 512 of the buffer

bool writeSoundFile(platform::DosFiles& dos, std::string_view path, std::span<const uint8_t, wavDataSize> data,
                    const InfoChunk& info) {
  const std::optional<uint16_t> handle = createForWriting(dos, path);
  if (!handle) return false;
  const auto header = encodeWavHeader(WavHeader{});
  const auto chunk = encodeInfoChunk(info);
  if (!writeAll(dos, *handle, header) || !writeAll(dos, *handle, data) || !writeAll(dos, *handle, chunk)) {
    abandonHandle(dos, *handle);
    return false;
  }
  return closeHandle(dos, *handle);
}

}  // namespace

bool writePatternFile(platform::DosFiles& dos, std::string_view path, ConstPatternBufferBytes patternBuffer,
                      std::span<const uint8_t, creationStampLength> creationStamp, uint8_t remarkLength,
                      std::span<const uint8_t, remarkCapacity> remarkText) {
  const std::span<const uint8_t, wavDataSize> data = patternBuffer.subspan<patternDataAt, wavDataSize>();
  return writeSoundFile(dos, path, data, buildPatternInfoChunk(creationStamp, remarkLength, remarkText));
}

bool replacePatternFile(platform::DosFiles& dos, std::string_view path, ConstPatternBufferBytes patternBuffer,
                        std::span<const uint8_t, creationStampLength> creationStamp, uint8_t remarkLength,
                        std::span<const uint8_t, remarkCapacity> remarkText) {
  const std::string temporary = std::string(path.substr(0, path.rfind('.'))) + ".TMP";
  if (!writePatternFile(dos, temporary, patternBuffer, creationStamp, remarkLength, remarkText)) {
    static_cast<void>(dos.deleteFile(temporary));
    return false;
  }
  const platform::DosResult removed = dos.deleteFile(path);
  if ((!removed.ok && removed.error != platform::DosError::fileNotFound) || !dos.renameFile(temporary, path).ok) {
    static_cast<void>(dos.deleteFile(temporary));
    return false;
  }
  return true;
}

bool writeCheckFile(platform::DosFiles& dos, std::string_view path, std::span<const int16_t, wavSampleCount> ring,
                    uint16_t ringPosition, uint8_t patternNumber,
                    std::span<const uint8_t, creationStampLength> creationStamp) {
  // The snapshot, oldest sample first. A position outside the ring (it is always a multiple of 256 below
  // 18432) is taken modulo the ring, so the copy can never read past it.
  const size_t oldest = ringPosition % wavSampleCount;
  std::array<uint8_t, wavDataSize> data{};
  encodeSamples(ring.subspan(oldest), std::span<uint8_t>(data).first(2 * (wavSampleCount - oldest)));
  encodeSamples(ring.first(oldest), std::span<uint8_t>(data).subspan(2 * (wavSampleCount - oldest)));
  return writeSoundFile(dos, path, data, buildCheckInfoChunk(creationStamp, patternNumber));
}

bool writeCheckFile(platform::DosFiles& dos, std::string_view path, const matching::CaptureRing& ring,
                    uint8_t patternNumber, std::span<const uint8_t, creationStampLength> creationStamp) {
  static_assert(matching::captureRingSamples == wavSampleCount);
  return writeCheckFile(dos, path, ring.samples, ring.ringPosition, patternNumber, creationStamp);
}

bool readPatternSamples(platform::DosFiles& dos, std::string_view path, PatternBufferBytes patternBuffer) {
  const std::optional<uint16_t> handle = openExisting(dos, path, platform::dos_access::read);
  if (!handle) return false;
  static_cast<void>(dos.movePointer(*handle, platform::dos_origin::start, wavHeaderSize));
  const platform::DosResult read = dos.readFile(*handle, patternBuffer.subspan<patternDataAt, wavDataSize>());
  // The catalogue saw the file whole, but it may have been cut since. A short read would leave the sound of
  // the pattern read before in the rest of the buffer, compared and logged under this pattern's number.
  if (!read.ok || read.value != wavDataSize) {
    abandonHandle(dos, *handle);
    return false;
  }
  return closeHandle(dos, *handle);
}

}  // namespace storage
