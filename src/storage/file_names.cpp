/*
 * Builds pattern and check directory paths as new strings, but fills the check-file path in place
 * at fixed offsets. The template's length and layout must therefore stay in step with the offsets
 * below.
 */
#include "storage/file_names.hpp"

namespace storage {

namespace {

std::string threeDigits(uint8_t number) {
  std::array<uint8_t, 3> digits{};
  putThreeDigits(digits, number);
  return std::string(digits.begin(), digits.end());
}

constexpr size_t checkFileDigitsAt = 12;    // "checks\check" is 12 characters
constexpr size_t checkFileBaseNameAt = 16;  // "checks\checkXXX\" is 16

}  // namespace

std::string patternFilePath(uint8_t patternNumber) {
  return "patterns\\patt" + threeDigits(patternNumber) + ".wav";
}

std::string checkDirectoryPath(uint8_t patternNumber) { return "checks\\check" + threeDigits(patternNumber); }

void setCheckFilePattern(CheckFilePath& path, uint8_t patternNumber) {
  putThreeDigits(std::span<uint8_t, 3>(path.text.data() + checkFileDigitsAt, 3), patternNumber);
}

// The span points into `path`, so what the caller writes through it changes the path itself, and
// it must not outlive it.
std::span<uint8_t, 8> checkFileBaseName(CheckFilePath& path) {
  return std::span<uint8_t, 8>(path.text.data() + checkFileBaseNameAt, 8);
}

std::span<const uint8_t, checkFileCellLength> checkFileCell(const CheckFilePath& path) {
  // The cell starts at index 28 - 22 = 6, just after the six letters of "checks".
  return std::span<const uint8_t, checkFileCellLength>(path.text.data() + path.text.size() - checkFileCellLength,
                                                       checkFileCellLength);
}

std::string checkFilePathString(const CheckFilePath& path) { return std::string(path.text.begin(), path.text.end()); }

}  // namespace storage
