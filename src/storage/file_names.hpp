#pragma once
// The names the program gives its files, all relative to the current directory at start: the pattern files in
// "patterns", the check files in one directory per pattern below "checks", the log and the screenshot.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "storage/text_bytes.hpp"

namespace storage {

constexpr std::string_view patternsDirectory = "patterns";
constexpr std::string_view checksDirectory = "checks";
constexpr std::string_view logFileName = "listing.lst";
constexpr std::string_view screenshotFileName = "orvanne.bmp";

// "patterns\pattXXX.wav".
std::string patternFilePath(uint8_t patternNumber);
// The `CheckDirectory` "checks\checkXXX".
std::string checkDirectoryPath(uint8_t patternNumber);

// The check-file path template "checks\checkXXX\XXXXXXXX.wav", filled at a coincidence with the pattern number
// and the base name MMDDhhmm. Its last 22 bytes, from the backslash before "check", are the log's Check file
// cell, so the log names exactly the file that was saved.
constexpr size_t checkFileCellLength = 22;
struct CheckFilePath {
  std::array<uint8_t, 28> text = textBytes("checks\\checkXXX\\XXXXXXXX.wav");
};

void setCheckFilePattern(CheckFilePath& path, uint8_t patternNumber);
std::span<uint8_t, 8> checkFileBaseName(CheckFilePath& path);
std::span<const uint8_t, checkFileCellLength> checkFileCell(const CheckFilePath& path);
std::string checkFilePathString(const CheckFilePath& path);

}  // namespace storage
