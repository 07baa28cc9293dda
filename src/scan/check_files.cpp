/*
 * Names and writes the check files of a scan through a DOS file layer rooted in the chosen
 * directory. openCheckFiles must succeed first, since it creates the file layer that
 * writeScanCheckFile uses unchecked. Stems are worked out once for the whole list of recordings,
 * and each file's path then joins pattern, stem and time.
 */
#include "scan/check_files.hpp"

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>

#include "platform/bios/calendar.hpp"
#include "storage/clock_stamps.hpp"
#include "storage/wav_files.hpp"
#include "scan/text_formats.hpp"

namespace scan {

namespace fs = std::filesystem;

bool openCheckFiles(const std::string& directory, CheckFiles& files, std::string& error) {
  std::error_code failure;
  // The error code is not examined here: what counts is whether a directory exists afterwards, so
  // one that was already there is accepted.
  fs::create_directories(directory, failure);
  if (!fs::is_directory(directory, failure)) {
    error = "cannot make the check-file directory " + directory;
    return false;
  }
  files.dos = std::make_unique<platform::DosFiles>(directory);
  return true;
}

std::vector<std::string> checkFileStems(const std::vector<std::string>& files) {
  std::vector<std::string> stems;
  std::map<std::string, int> seen;
  for (const std::string& file : files) {
    std::string stem = fs::path(file).stem().string();
    // The DOS file functions take "\" as a separator; a host name may hold one.
    for (char& c : stem) {
      if (c == '\\' || c == '/') c = '_';
    }
    if (stem.empty()) stem = "input";
    // Counted after the replacements above, so names that become equal through them are told apart
    // too: "x\y.wav" and "x_y.wav" give "x_y" and "x_y~2".
    const int uses = ++seen[stem];
    stems.push_back(uses == 1 ? stem : stem + "~" + std::to_string(uses));
  }
  return stems;
}

// Hours are not wrapped at 24, so long recordings keep distinct names. 83456 ms gives 0 hours,
// 83456 / 60000 = 1 minute, 83 % 60 = 23 seconds and 456 ms: "0h01m23.456s".
std::string checkFilePath(uint8_t patternNumber, const std::string& stem, uint64_t ms) {
  std::array<char, 48> time{};
  std::snprintf(time.data(), time.size(), "%lluh%02um%02u.%03us", static_cast<unsigned long long>(ms / 3600000),
                static_cast<unsigned>(ms / 60000 % 60), static_cast<unsigned>(ms / 1000 % 60),
                static_cast<unsigned>(ms % 1000));
  return "check" + threeDigits(patternNumber) + "\\" + stem + "-" + time.data() + ".wav";
}

namespace {

// The creation stamp of the moment the file is written, as the program stamps its check files.
std::array<uint8_t, storage::creationStampSize> creationStampNow() {
  // The clock is read once, so date and time belong to the same moment even around midnight.
  const platform::LocalDateTime now = platform::hostLocalTimeNow().moment;
  platform::RtcTime time;
  time.hours = platform::toBcd(now.hour);
  time.minutes = platform::toBcd(now.minute);
  time.seconds = platform::toBcd(now.second);
  platform::RtcDate date;
  // The century and the year within it are separate fields: 1999 is split into 19 and 99.
  date.century = platform::toBcd(static_cast<uint8_t>(now.year / 100));
  date.year = platform::toBcd(static_cast<uint8_t>(now.year % 100));
  date.month = platform::toBcd(now.month);
  date.day = platform::toBcd(now.day);
  std::array<uint8_t, storage::creationStampSize> stamp = storage::blankCreationStamp;
  storage::putCreationDate(stamp, time, date);
  return stamp;
}

}  // namespace

bool writeScanCheckFile(CheckFiles& files, const ConditionedInput& input, uint32_t block, uint8_t patternNumber,
                        const std::string& stem) {
  if (!files.directoryMade[patternNumber]) {
    // As the program creates its check directories: a directory that is already there is the usual case.
    static_cast<void>(files.dos->makeDirectory("check" + threeDigits(patternNumber)));
    // Records that creation was tried, not that it succeeded, so each pattern's directory is asked
    // for once per CheckFiles.
    files.directoryMade[patternNumber] = true;
  }
  const auto ring = ringAfter(input, block);
  const std::string path = checkFilePath(patternNumber, stem, blockEndMilliseconds(block, input.firstSample));
  return storage::writeCheckFile(*files.dos, path, ring, 0, patternNumber,
                                 creationStampNow());
}

}  // namespace scan
