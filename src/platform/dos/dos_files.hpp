#pragma once
// The DOS file functions (INT 21h) over a directory of the host: handles, the file pointer, directories and
// the directory search, with DOS's results and error codes. The directory given at construction is the
// drive's root and the current directory of the run; the program's paths are taken relative to it with "\"
// as separator, and names match the host's files without regard to case ("patterns\PATT001.WAV" opens
// "patterns/patt001.wav"), while new files and directories get the case the program gives.
//
// DOS's read-only attribute is the host file's owner write permission, and a directory without it is
// write-protected (nothing can be created in it or removed from it); these hold whoever runs the machine.
// Every write goes straight to the host file: nothing is held back that a crash could lose.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos/dos_names.hpp"
#include "platform/dos/dos_result.hpp"

namespace platform {

namespace dos_attribute {
constexpr uint8_t readOnly = 0x01;
constexpr uint8_t hidden = 0x02;
constexpr uint8_t system = 0x04;
constexpr uint8_t directory = 0x10;
}  // namespace dos_attribute

// Function 3Dh's access code, the low three bits of AL (the sharing bits above are accepted and ignored).
namespace dos_access {
constexpr uint8_t read = 0;
constexpr uint8_t write = 1;
constexpr uint8_t readWrite = 2;
}  // namespace dos_access

// Function 42h's origin in AL.
namespace dos_origin {
constexpr uint8_t start = 0;
constexpr uint8_t current = 1;
constexpr uint8_t end = 2;
}  // namespace dos_origin

// A file found by functions 4Eh and 4Fh, as they leave it in the disk transfer area.
struct DosFoundFile {
  std::string name;  // the 8.3 name, upper case, at most 12 characters
  uint8_t attributes = 0;
  uint16_t time = 0;  // hours << 11 | minutes << 5 | seconds / 2, local time of the last change
  uint16_t date = 0;  // (year - 1980) << 9 | month << 5 | day
  uint32_t size = 0;
};

// The disk transfer area of a search: the found file, and the search's own state that find next goes on from
// (DOS keeps it in the area's reserved bytes).
struct DiskTransferArea {
  DosFoundFile found;
  bool searching = false;
  std::string hostDirectory;
  EntryName pattern{};
  uint8_t attributes = 0;
  // The last entry found, by its 8.3 name and then its host name: the search goes on with the next one in that
  // order, so deleting each file found (as removing a directory's contents does) skips nothing.
  std::string lastShortName;
  std::string lastHostName;
};

class DosFiles {
 public:
  // Handles 0..4 belong to the standard devices; a program gets handles 5..19, as with FILES=20.
  static constexpr uint16_t firstFileHandle = 5;
  static constexpr uint16_t handleLimit = 20;
  // A transfer moves at most what CX can count.
  static constexpr uint32_t largestTransfer = 0xFFFF;
  // The most bytes a file can hold with a 32-bit file pointer.
  static constexpr uint32_t largestFile = 0xFFFFFFFF;

  // diskQuota: the bytes that writes may store in all before they fall short, as on a disk that fills up.
  explicit DosFiles(std::filesystem::path root, std::optional<uint64_t> diskQuota = std::nullopt);
  ~DosFiles();
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  // 3Ch: creates the file or truncates the existing one, open for reading and writing; value the handle.
  DosResult createFile(std::string_view path);
  // 3Dh: opens an existing file with the access code in the low bits of mode; value the handle.
  DosResult openFile(std::string_view path, uint8_t mode);
  // 3Eh.
  DosResult closeFile(uint16_t handle);
  // 3Fh: reads from the file pointer; value the bytes read (0 at the end of the file).
  DosResult readFile(uint16_t handle, std::span<uint8_t> buffer);
  // 40h: writes at the file pointer; value the bytes written, fewer than asked when the disk is full. A write
  // of no bytes sets the file's length to the pointer. The pointer has 32 bits, so a file holds at most
  // largestFile bytes: what would go past that is not stored either, as on a full disk (the pointer would
  // otherwise wrap round and the next write overwrite the file's start).
  DosResult writeFile(uint16_t handle, std::span<const uint8_t> data);
  // 42h: moves the pointer by a signed offset from the start, the current place or the end; value the new
  // position. The arithmetic is DOS's, modulo 2^32.
  DosResult movePointer(uint16_t handle, uint8_t origin, int32_t offset);
  // 41h.
  DosResult deleteFile(std::string_view path);
  // 56h: gives a file another name, in the same or another directory; access denied when a file of the new
  // name is there (DOS never replaces one).
  DosResult renameFile(std::string_view from, std::string_view to);
  // 39h and 3Ah (a directory must be empty to be removed).
  DosResult makeDirectory(std::string_view path);
  DosResult removeDirectory(std::string_view path);
  // 4Eh and 4Fh: ordinary files (read-only ones included) whose 8.3 names match the pattern's last part;
  // directories too when the attributes ask for them. Host files whose names DOS cannot have (dot files, long
  // names) are not seen. Error 18 when nothing (more) is found.
  DosResult findFirst(std::string_view pattern, uint8_t attributes, DiskTransferArea& area);
  DosResult findNext(DiskTransferArea& area);

  uint64_t bytesWritten() const { return bytesWritten_; }
  uint16_t openHandles() const;

 private:
  struct OpenFile {
    int descriptor = -1;
    uint8_t access = dos_access::read;
    uint32_t position = 0;
  };
  struct Located;

  DosError locate(std::string_view path, Located& out) const;
  std::optional<uint16_t> freeHandle() const;
  OpenFile* fileOf(uint16_t handle);
  DosResult attach(int descriptor, uint8_t access);
  DosResult searchOn(DiskTransferArea& area) const;

  std::string root_;
  std::optional<uint64_t> diskQuota_;
  uint64_t bytesWritten_ = 0;
  std::array<OpenFile, handleLimit> files_{};
};

}  // namespace platform
