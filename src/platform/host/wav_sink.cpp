/*
 * Collects the card's samples as little-endian bytes in pending_ and, at each full second, appends
 * them to the file and rewrites the two size fields of the header. create writes a header for no
 * samples before the sink exists, write fills and flushes the buffer, and finish does the last
 * flush, the last header update and the close. The first failure sets failed_, after which samples
 * are dropped, but finish still patches the sizes from samplesInFile_, the count of whole samples
 * that reached the file.
 */
#include "platform/host/wav_sink.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

namespace {

constexpr uint32_t bytesPerSample = 2;
// The header is rewritten after this many samples: one second of sound.
constexpr size_t samplesPerUpdate = cardSampleRate;
// The RIFF size field (data + 36) must fit in 32 bits; the data stays a whole number of samples.
constexpr uint64_t largestDataBytes = (0xFFFFFFFFull - (wavHeaderBytes - 8)) & ~uint64_t{1};

// patchSizes rewrites these two fields in place, so the offsets must match the layout that
// headerFor builds.
constexpr size_t riffSizeOffset = 4;
constexpr size_t dataSizeOffset = 40;

void putLittle16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// Shifting gives the same bytes on any host: 6144 = 0x1800 becomes 00 18 00 00.
void putLittle32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

std::array<uint8_t, wavHeaderBytes> headerFor(uint32_t dataBytes) {
  std::array<uint8_t, wavHeaderBytes> h{};
  std::memcpy(h.data(), "RIFF", 4);
  // Counts what follows the first 8 bytes: one second of sound, 12288 bytes, gives 12324.
  putLittle32(h.data() + riffSizeOffset, dataBytes + (wavHeaderBytes - 8));
  std::memcpy(h.data() + 8, "WAVEfmt ", 8);
  putLittle32(h.data() + 16, 16);  // fmt chunk size
  putLittle16(h.data() + 20, 1);   // PCM
  putLittle16(h.data() + 22, 1);   // mono
  putLittle32(h.data() + 24, cardSampleRate);
  putLittle32(h.data() + 28, cardSampleRate * bytesPerSample);
  putLittle16(h.data() + 32, bytesPerSample);
  putLittle16(h.data() + 34, 16);  // bits per sample
  std::memcpy(h.data() + 36, "data", 4);
  putLittle32(h.data() + dataSizeOffset, dataBytes);
  return h;
}

}  // namespace

std::unique_ptr<WavFileSink> WavFileSink::create(const std::string& path, HostReport report, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = "cannot create the audio output file " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  // The sink buffers a second of sound itself; unbuffered, every write the file reports is in the file.
  std::setvbuf(file, nullptr, _IONBF, 0);
  const std::array<uint8_t, wavHeaderBytes> header = headerFor(0);
  if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) {
    // No sink owns the file yet, so it is closed here, after errno has been read, since fclose may
    // change it.
    error = "cannot write the audio output file " + path + ": " + std::strerror(errno);
    std::fclose(file);
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot call it.
  return std::unique_ptr<WavFileSink>(new WavFileSink(path, file, std::move(report)));
}

WavFileSink::WavFileSink(std::string path, std::FILE* file, HostReport report)
    : path_(std::move(path)), file_(file), report_(std::move(report)) {
  // write flushes at exactly this size and clear keeps the capacity, so the buffer does not grow
  // again.
  pending_.reserve(samplesPerUpdate * bytesPerSample);
}

WavFileSink::~WavFileSink() { finish(); }

void WavFileSink::write(const int16_t* samples, size_t count) {
  if (file_ == nullptr || failed_) return;
  for (size_t i = 0; i < count; ++i) {
    const auto bits = static_cast<uint16_t>(samples[i]);
    pending_.push_back(static_cast<uint8_t>(bits));
    pending_.push_back(static_cast<uint8_t>(bits >> 8));
    // Equality is enough: the buffer grows by 2 bytes at a time towards an even 12288, and
    // flushPending empties it even when the write fails.
    if (pending_.size() == samplesPerUpdate * bytesPerSample) {
      flushPending();
      if (failed_ || !patchSizes()) return;
    }
  }
}

void WavFileSink::flushPending() {
  if (pending_.empty()) return;
  // After 349525 full seconds 4058 bytes of room are left, so the next full buffer is cut to 4058
  // bytes and the sink stops.
  const uint64_t room = largestDataBytes - samplesInFile_ * bytesPerSample;
  const bool full = pending_.size() > room;
  const size_t wanted = full ? static_cast<size_t>(room) : pending_.size();
  const size_t written = std::fwrite(pending_.data(), 1, wanted, file_);
  // Rounds down, so after a short write the header does not count half a sample.
  samplesInFile_ += written / bytesPerSample;
  pending_.clear();
  if (written != wanted) {
    fail(std::string("cannot write the audio output file ") + path_ + ": " + std::strerror(errno));
  } else if (full) {
    fail("the audio output file " + path_ + " has reached the 4 GiB that WAV allows");
  }
}

bool WavFileSink::patchSizes() {
  // Fits in 32 bits because flushPending keeps the data within largestDataBytes.
  const auto dataBytes = static_cast<uint32_t>(samplesInFile_ * bytesPerSample);
  const std::array<uint8_t, wavHeaderBytes> header = headerFor(dataBytes);
  // The last seek returns to the end of the file; without it the next flush would overwrite
  // samples behind the header.
  const bool patched = std::fseek(file_, riffSizeOffset, SEEK_SET) == 0 &&
                       std::fwrite(header.data() + riffSizeOffset, 1, 4, file_) == 4 &&
                       std::fseek(file_, dataSizeOffset, SEEK_SET) == 0 &&
                       std::fwrite(header.data() + dataSizeOffset, 1, 4, file_) == 4 &&
                       std::fseek(file_, 0, SEEK_END) == 0;
  if (!patched) fail(std::string("cannot update the audio output file ") + path_ + ": " + std::strerror(errno));
  return patched;
}

void WavFileSink::fail(std::string_view what) {
  if (failed_) return;
  failed_ = true;
  if (report_) report_(std::string(what) + "; the rest of the output is not written");
}

void WavFileSink::finish() {
  // The destructor calls finish too; after an explicit call it finds file_ null and does nothing.
  if (file_ == nullptr) return;
  if (!failed_) flushPending();
  // After a failed write the sizes still describe what reached the file, so it stays readable.
  patchSizes();
  if (std::fclose(file_) != 0 && !failed_) {
    fail(std::string("cannot close the audio output file ") + path_ + ": " + std::strerror(errno));
  }
  // fclose ends the stream even when it reports an error, so the pointer is dropped in both cases.
  file_ = nullptr;
}

}  // namespace platform
