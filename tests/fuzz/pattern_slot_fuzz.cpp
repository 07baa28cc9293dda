// A pattern slot loaded from whatever lies at "patterns\pattXXX.wav": files of 37164 bytes with any content,
// files of any other length, a name in capitals, a directory or a dangling link in the file's place. A file of
// the right length is a pattern whose stamp and remark are its bytes (the remark cut to 32 characters); any
// other thing leaves the slot empty; no handle stays open; and a remark saved back reads in unchanged.
//
// Input: the pattern number (first byte, taken modulo 255, plus 1), a byte of shape and marking, then the file.
// Shape, bits 0-1: 0 the file is the rest of the input as it stands; 1 a file of 37164 bytes whose last bytes
// are the rest of the input; 2 the same under its name in capitals; 3 no file but a directory (even input
// length) or a link to nowhere (odd). Bit 2: the processor has MMX (12 marked at most, else 1). Bits 3-7: how
// many patterns, from number 1 up, are marked before the load.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "platform/dos/dos_files.hpp"
#include "storage/pattern_catalogue.hpp"
#include "storage/wav_layout.hpp"

namespace {

namespace fs = std::filesystem;

enum Shape : uint8_t { asItStands = 0, patternLength = 1, capitalName = 2, notAFile = 3 };

struct Place {
  fuzzing::ScratchDirectory root{"patterns"};
  platform::DosFiles dos{root.path()};
  Place() { fs::create_directory(root.path() / "patterns"); }
};

std::string hostName(uint8_t number, bool capitals) {
  char name[16];
  std::snprintf(name, sizeof name, capitals ? "PATT%03u.WAV" : "patt%03u.wav", static_cast<unsigned>(number));
  return name;
}

void writeFile(const fs::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(out.good());
}

std::vector<uint8_t> readFile(const fs::path& file) {
  std::vector<uint8_t> bytes(fs::file_size(file));
  std::ifstream in(file, std::ios::binary);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(in.good());
  return bytes;
}

// A recognisable filling under the input, so that a read from the wrong place shows.
std::vector<uint8_t> makeFilling() {
  std::vector<uint8_t> bytes(storage::wavFileLength);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return bytes;
}

bool sameSlot(const storage::PatternSlot& a, const storage::PatternSlot& b) {
  return a.remarkLength == b.remarkLength && a.remarkText == b.remarkText;
}

// What the slot must show after a load of `file` (a file of the pattern length).
void checkLoaded(const storage::PatternCatalogue& catalogue, uint8_t number, const std::vector<uint8_t>& file) {
  const storage::CreatedText& created = storage::createdText(catalogue, number);
  FUZZ_CHECK(std::equal(created.begin(), created.end(), file.begin() + storage::creationStampOffset));
  const storage::PatternSlot& slot = storage::patternSlot(catalogue, number);
  FUZZ_CHECK(std::equal(slot.remarkText.begin(), slot.remarkText.end(), file.begin() + storage::remarkAreaOffset));
  FUZZ_CHECK(slot.remarkLength == std::min<uint8_t>(file.back(), storage::remarkCapacity));
}

void checkEmpty(const storage::PatternCatalogue& catalogue, uint8_t number) {
  const storage::CreatedText& created = storage::createdText(catalogue, number);
  FUZZ_CHECK(std::all_of(created.begin(), created.end(), [](uint8_t c) { return c == ' '; }));
  FUZZ_CHECK(sameSlot(storage::patternSlot(catalogue, number), storage::defaultRemark(number)));
  FUZZ_CHECK(!storage::isExisting(catalogue, number));
  FUZZ_CHECK(!storage::isMarked(catalogue, number));
}

// Saving the loaded remark writes only the remark area, and the slot loads back as it was.
void checkSavedRemark(platform::DosFiles& dos, storage::PatternCatalogue& catalogue, uint8_t number,
                      const fs::path& file, const std::vector<uint8_t>& before) {
  const storage::PatternSlot loaded = storage::patternSlot(catalogue, number);
  FUZZ_CHECK(storage::saveRemark(dos, catalogue, number));
  FUZZ_CHECK(dos.openHandles() == 0);
  const std::vector<uint8_t> after = readFile(file);
  FUZZ_CHECK(after.size() == storage::wavFileLength);
  FUZZ_CHECK(std::equal(after.begin(), after.begin() + storage::remarkAreaOffset, before.begin()));
  const auto area = storage::buildRemarkArea(loaded.remarkLength, loaded.remarkText);
  FUZZ_CHECK(std::equal(area.begin(), area.end(), after.begin() + storage::remarkAreaOffset));
  FUZZ_CHECK(storage::isExisting(catalogue, number));
  FUZZ_CHECK(sameSlot(storage::patternSlot(catalogue, number), loaded));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Place place;
  fuzzing::InputReader input{{data, size}};
  const auto number = static_cast<uint8_t>(input.takeByte() % storage::patternCount + 1);
  const uint8_t control = input.takeByte();
  const auto shape = static_cast<Shape>(control & 3);
  const bool hasMmx = (control & 4) != 0;
  const unsigned markedBefore = control >> 3;
  const std::span<const uint8_t> content = input.takeRest();

  const fs::path file = place.root.path() / "patterns" / hostName(number, shape == capitalName);
  std::vector<uint8_t> bytes;
  if (shape == asItStands) {
    bytes.assign(content.begin(), content.end());
  } else if (shape != notAFile) {
    static const std::vector<uint8_t> filling = makeFilling();
    bytes = filling;
    const size_t taken = std::min(content.size(), bytes.size());
    const auto back = static_cast<std::ptrdiff_t>(taken);
    std::copy(content.end() - back, content.end(), bytes.end() - back);
  }
  if (shape != notAFile) {
    writeFile(file, bytes);
  } else if (content.size() % 2 == 0) {
    fs::create_directory(file);
  } else {
    fs::create_symlink(place.root.path() / "nowhere", file);
  }

  storage::PatternCatalogue catalogue = storage::makePatternCatalogue(hasMmx);
  for (unsigned n = 1; n <= markedBefore; ++n) storage::setMarked(catalogue, static_cast<uint8_t>(n));
  const bool wasMarked = storage::isMarked(catalogue, number);
  const uint16_t countBefore = storage::countMarked(catalogue);

  const bool valid = storage::loadPatternSlot(place.dos, catalogue, number);
  FUZZ_CHECK(place.dos.openHandles() == 0);
  FUZZ_CHECK(valid == storage::isExisting(catalogue, number));
  FUZZ_CHECK(valid == (shape != notAFile && bytes.size() == storage::wavFileLength));
  if (valid) {
    checkLoaded(catalogue, number, bytes);
    FUZZ_CHECK(storage::isMarked(catalogue, number) == (wasMarked || countBefore < catalogue.markLimit));
    checkSavedRemark(place.dos, catalogue, number, file, bytes);
  } else {
    checkEmpty(catalogue, number);
  }
  // Nothing but slot n changed.
  for (unsigned n = 1; n <= storage::patternCount; ++n) {
    if (n == number) continue;
    const auto other = static_cast<uint8_t>(n);
    FUZZ_CHECK(!storage::isExisting(catalogue, other));
    FUZZ_CHECK(storage::isMarked(catalogue, other) == (n <= markedBefore));
    FUZZ_CHECK(sameSlot(storage::patternSlot(catalogue, other), storage::defaultRemark(other)));
  }

  std::error_code ignored;
  fs::remove_all(file, ignored);
  return 0;
}
