/*
 * Carries out a DOS program's file and directory calls on a tree of host directories. Calls that
 * take a path first go through locate, which finds the host entry for each part whatever its case;
 * the DOS rules are then checked before the host is asked, and fromErrno translates what the host
 * refuses. Opened descriptors live in files_, indexed by DOS handle, and reads, writes and moves
 * look them up with fileOf and use the position kept there, not the host's file offset. A search
 * keeps its state in the caller's DiskTransferArea, so findNext needs the area that findFirst
 * filled.
 */
#include "platform/dos/dos_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <utility>

namespace platform {

// Where a path of the program lands on the host.
struct DosFiles::Located {
  std::string directory;  // the host directory that holds the last name
  std::string name;       // an existing entry's host name, else the name as given; empty for the root
  bool exists = false;    // an entry of that name is there (a dangling link counts)
  std::string path() const { return name.empty() ? directory : directory + "/" + name; }
};

namespace {

using EntryKey = std::pair<std::string, std::string>;  // 8.3 name, host name

bool hostStat(const std::string& path, struct stat& info) { return ::stat(path.c_str(), &info) == 0; }

// Looks at the owner's write bit, not at what this process may do: a superuser could write anyway,
// but the program must still find the file read-only.
bool isReadOnly(const struct stat& info) { return (info.st_mode & S_IWUSR) == 0; }

// A directory that cannot be examined does not count as protected, so the host call that follows
// decides and reports the error.
bool isWriteProtectedDirectory(const std::string& directory) {
  struct stat info {};
  return hostStat(directory, info) && isReadOnly(info);
}

// The caller chooses what ENOENT means: openFile passes fileNotFound, while createFile passes
// pathNotFound because a missing file is no error there. Codes not listed, such as ENOTEMPTY or
// EXDEV, become accessDenied.
DosError fromErrno(int error, DosError missing) {
  switch (error) {
    case ENOENT:
      return missing;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return DosError::pathNotFound;
    case EMFILE:
    case ENFILE:
      return DosError::tooManyOpenFiles;
    default:
      return DosError::accessDenied;
  }
}

// The entry of `directory` that DOS would take for `name`: the one spelled exactly so, else the first (in
// byte order, so the choice never depends on the directory's order) that differs only in case.
std::optional<std::string> findEntry(const std::string& directory, const std::string& name) {
  struct stat info {};
  // lstat does not follow links, so a dangling link is found too. An exact hit also saves reading
  // the directory.
  if (::lstat((directory + "/" + name).c_str(), &info) == 0) return name;
  DIR* stream = ::opendir(directory.c_str());
  if (stream == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view candidate(entry->d_name);
    if (candidate == "." || candidate == "..") continue;
    // Looking for "foo" among "Foo" and "FOO" gives "FOO", because 'O' sorts before 'o'.
    if (sameNameIgnoringCase(candidate, name) && (!best || candidate < *best)) best = std::string(candidate);
  }
  ::closedir(stream);
  return best;
}

uint16_t packedTime(const std::tm& local) {
  // Hours start at bit 11, minutes at bit 5, and seconds count in twos: 13:45:30 gives 0x6DAF. A
  // leap second of 60 would give 30, one more than the field's highest valid value, hence the cap
  // at 59.
  return static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (std::min(local.tm_sec, 59) / 2));
}

uint16_t packedDate(const std::tm& local) {
  // Seven bits hold the years since 1980, so 2107 is the last one that fits. Only the year is
  // clamped; month and day stay. 15 March 2024 packs to 0x586F.
  const int year = std::clamp(local.tm_year + 1900, 1980, 2107);
  return static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

DosFoundFile foundFile(const std::string& name, const struct stat& info) {
  DosFoundFile found;
  found.name = name;
  if (S_ISDIR(info.st_mode)) found.attributes |= dos_attribute::directory;
  if (isReadOnly(info)) found.attributes |= dos_attribute::readOnly;
  // The DOS size field has 32 bits, so a larger host file shows the highest size instead of a
  // wrapped one.
  found.size = S_ISDIR(info.st_mode) ? 0 : static_cast<uint32_t>(std::min<int64_t>(info.st_size, 0xFFFFFFFF));
  std::tm local{};
  const std::time_t changed = info.st_mtime;
  if (localtime_r(&changed, &local) != nullptr) {
    found.time = packedTime(local);
    found.date = packedDate(local);
  }
  return found;
}

}  // namespace

// An empty root becomes the current directory; left empty, joining it with "/" and a name would
// lead to the root of the host's file system.
DosFiles::DosFiles(std::filesystem::path root, std::optional<uint64_t> diskQuota)
    : root_(root.empty() ? std::string(".") : root.string()), diskQuota_(diskQuota) {}

DosFiles::~DosFiles() {
  // DOS closes a program's files when it ends.
  for (OpenFile& file : files_) {
    if (file.descriptor >= 0) ::close(file.descriptor);
  }
}

// Each directory on the way must exist, but the last name need not: that still returns none, with
// exists false, so callers must test exists themselves. On failure `out` is left untouched.
DosError DosFiles::locate(std::string_view path, Located& out) const {
  const std::optional<DosPathParts> parts = splitDosPath(path);
  if (!parts) return DosError::pathNotFound;
  std::string directory = root_;
  for (const std::string& component : parts->directories) {
    const std::optional<std::string> entry = findEntry(directory, component);
    if (!entry) return DosError::pathNotFound;
    const std::string next = directory + "/" + *entry;
    struct stat info {};
    // stat follows links, so a link to a directory can be walked through, while a plain file in
    // the middle of a path ends the walk.
    if (!hostStat(next, info) || !S_ISDIR(info.st_mode)) return DosError::pathNotFound;
    directory = next;
  }
  out.directory = std::move(directory);
  out.exists = true;
  out.name.clear();
  if (!parts->name.empty()) {
    const std::optional<std::string> entry = findEntry(out.directory, parts->name);
    out.exists = entry.has_value();
    out.name = entry.value_or(parts->name);
  }
  return DosError::none;
}

// Gives the lowest free handle; a negative descriptor marks a free slot.
std::optional<uint16_t> DosFiles::freeHandle() const {
  for (uint16_t handle = firstFileHandle; handle < handleLimit; ++handle) {
    if (files_[handle].descriptor < 0) return handle;
  }
  return std::nullopt;
}

DosFiles::OpenFile* DosFiles::fileOf(uint16_t handle) {
  // The range tests must come first, since the handle comes from the program and indexes files_.
  if (handle < firstFileHandle || handle >= handleLimit || files_[handle].descriptor < 0) return nullptr;
  return &files_[handle];
}

// Callers must have seen freeHandle succeed, because its result is used here unchecked. The new
// file starts at position 0.
DosResult DosFiles::attach(int descriptor, uint8_t access) {
  const uint16_t handle = *freeHandle();
  files_[handle] = OpenFile{descriptor, access, 0};
  return DosResult::success(handle);
}

uint16_t DosFiles::openHandles() const {
  return static_cast<uint16_t>(
      std::count_if(files_.begin(), files_.end(), [](const OpenFile& file) { return file.descriptor >= 0; }));
}

DosResult DosFiles::createFile(std::string_view path) {
  // DOS takes a handle before it touches the file, so a create that fails for want of one truncates nothing.
  if (!freeHandle()) return DosResult::failure(DosError::tooManyOpenFiles);
  Located place;
  if (const DosError error = locate(path, place); error != DosError::none) return DosResult::failure(error);
  if (place.name.empty()) return DosResult::failure(DosError::pathNotFound);
  struct stat info {};
  // A dangling link passes both branches, since it exists but has nothing to examine; the open
  // below then creates the file it points to.
  if (place.exists && hostStat(place.path(), info)) {
    if (!S_ISREG(info.st_mode) || isReadOnly(info)) return DosResult::failure(DosError::accessDenied);
  } else if (!place.exists && isWriteProtectedDirectory(place.directory)) {
    return DosResult::failure(DosError::accessDenied);
  }
  // O_TRUNC empties an existing file, which is why the checks above have to come first.
  const int descriptor = ::open(place.path().c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) return DosResult::failure(fromErrno(errno, DosError::pathNotFound));
  return attach(descriptor, dos_access::readWrite);
}

DosResult DosFiles::openFile(std::string_view path, uint8_t mode) {
  // Only the low three bits choose the access; the rest of the mode is ignored, so 0x42 counts as
  // 2.
  const uint8_t access = mode & 0x07;
  if (access > dos_access::readWrite) return DosResult::failure(DosError::invalidAccessCode);
  if (!freeHandle()) return DosResult::failure(DosError::tooManyOpenFiles);
  Located place;
  if (const DosError error = locate(path, place); error != DosError::none) return DosResult::failure(error);
  if (place.name.empty()) return DosResult::failure(DosError::accessDenied);
  struct stat info {};
  // A dangling link is a name without a file behind it.
  if (!place.exists || !hostStat(place.path(), info)) return DosResult::failure(DosError::fileNotFound);
  // Directories, pipes and devices are no files to DOS; opening a pipe would also wait for a writer.
  if (!S_ISREG(info.st_mode)) return DosResult::failure(DosError::accessDenied);
  if (access != dos_access::read && isReadOnly(info)) return DosResult::failure(DosError::accessDenied);
  const int flags = access == dos_access::read ? O_RDONLY : access == dos_access::write ? O_WRONLY : O_RDWR;
  const int descriptor = ::open(place.path().c_str(), flags | O_CLOEXEC);
  if (descriptor < 0) return DosResult::failure(fromErrno(errno, DosError::fileNotFound));
  return attach(descriptor, access);
}

// Resetting the slot after the host close frees the handle for reuse and keeps the destructor from
// closing the descriptor again.
DosResult DosFiles::closeFile(uint16_t handle) {
  OpenFile* file = fileOf(handle);
  if (file == nullptr) return DosResult::failure(DosError::invalidHandle);
  ::close(file->descriptor);
  *file = OpenFile{};
  return DosResult::success();
}

// Loops because the host may return less than was asked for; the count falls short only at the end
// of the file, at largestTransfer or on an error after some data. The position moves by what was
// really read.
DosResult DosFiles::readFile(uint16_t handle, std::span<uint8_t> buffer) {
  OpenFile* file = fileOf(handle);
  if (file == nullptr) return DosResult::failure(DosError::invalidHandle);
  if (file->access == dos_access::write) return DosResult::failure(DosError::accessDenied);
  const size_t count = std::min<size_t>(buffer.size(), largestTransfer);
  size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(file->descriptor, buffer.data() + done, count - done,
                                static_cast<off_t>(file->position) + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    // An error after some bytes have arrived is not reported: the program gets those bytes, and
    // its next read meets the error.
    if (got < 0 && done == 0) return DosResult::failure(DosError::readFault);
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  file->position = static_cast<uint32_t>(file->position + done);
  return DosResult::success(static_cast<uint32_t>(done));
}

DosResult DosFiles::writeFile(uint16_t handle, std::span<const uint8_t> data) {
  OpenFile* file = fileOf(handle);
  if (file == nullptr) return DosResult::failure(DosError::invalidHandle);
  if (file->access == dos_access::read) return DosResult::failure(DosError::accessDenied);
  // A write of no bytes sets the file's length to the current position, cutting it or extending it
  // with zeros.
  if (data.empty()) {
    if (::ftruncate(file->descriptor, static_cast<off_t>(file->position)) != 0) {
      return DosResult::failure(DosError::writeFault);
    }
    return DosResult::success(0);
  }
  size_t allowed = std::min<size_t>(data.size(), largestTransfer);
  allowed = static_cast<size_t>(std::min<uint64_t>(allowed, largestFile - file->position));
  if (diskQuota_) {
    // The quota counts bytes written, overwrites included, and deleting a file gives nothing back.
    // With a quota of 1000 and 900 written, a write of 300 stores 100 and reports 100. The
    // comparison keeps the subtraction from wrapping.
    const uint64_t left = *diskQuota_ > bytesWritten_ ? *diskQuota_ - bytesWritten_ : 0;
    allowed = static_cast<size_t>(std::min<uint64_t>(allowed, left));
  }
  size_t done = 0;
  while (done < allowed) {
    const ssize_t put = ::pwrite(file->descriptor, data.data() + done, allowed - done,
                                 static_cast<off_t>(file->position) + static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    // A full host disk is a full DOS disk: the write falls short and reports what it stored.
    if (put < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) break;
    if (put < 0 && done == 0) return DosResult::failure(DosError::writeFault);
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
  // Counts what was stored, not what was asked for, so a short write uses up only its real share
  // of the quota.
  bytesWritten_ += done;
  file->position = static_cast<uint32_t>(file->position + done);
  return DosResult::success(static_cast<uint32_t>(done));
}

// The sum is modulo 2^32, which makes negative offsets work: from position 100, an offset of -30
// gives 70, and from 0, -1 gives 0xFFFFFFFF. Failures leave the position as it was.
DosResult DosFiles::movePointer(uint16_t handle, uint8_t origin, int32_t offset) {
  OpenFile* file = fileOf(handle);
  if (file == nullptr) return DosResult::failure(DosError::invalidHandle);
  uint32_t base = 0;
  switch (origin) {
    case dos_origin::start:
      break;
    case dos_origin::current:
      base = file->position;
      break;
    case dos_origin::end: {
      struct stat info {};
      if (::fstat(file->descriptor, &info) != 0) return DosResult::failure(DosError::readFault);
      base = static_cast<uint32_t>(std::min<int64_t>(info.st_size, 0xFFFFFFFF));
      break;
    }
    default:
      return DosResult::failure(DosError::invalidFunction);
  }
  // Before the start of the file is a position too (a huge one): DOS reports it and later reads find nothing.
  file->position = static_cast<uint32_t>(base + static_cast<uint32_t>(offset));
  return DosResult::success(file->position);
}

DosResult DosFiles::deleteFile(std::string_view path) {
  Located place;
  if (const DosError error = locate(path, place); error != DosError::none) return DosResult::failure(error);
  if (place.name.empty()) return DosResult::failure(DosError::accessDenied);
  if (!place.exists) return DosResult::failure(DosError::fileNotFound);
  // The host's unlink goes by the directory's permissions, not the file's, so a read-only file has
  // to be refused here.
  struct stat info {};
  // A dangling link has nothing behind it to protect; the name itself goes.
  if (hostStat(place.path(), info) && (S_ISDIR(info.st_mode) || isReadOnly(info))) {
    return DosResult::failure(DosError::accessDenied);
  }
  if (isWriteProtectedDirectory(place.directory)) return DosResult::failure(DosError::accessDenied);
  if (::unlink(place.path().c_str()) != 0) return DosResult::failure(fromErrno(errno, DosError::fileNotFound));
  return DosResult::success();
}

DosResult DosFiles::renameFile(std::string_view from, std::string_view to) {
  Located source, target;
  if (const DosError error = locate(from, source); error != DosError::none) return DosResult::failure(error);
  if (const DosError error = locate(to, target); error != DosError::none) return DosResult::failure(error);
  if (source.name.empty() || target.name.empty()) return DosResult::failure(DosError::accessDenied);
  struct stat info {};
  if (!source.exists || !hostStat(source.path(), info)) return DosResult::failure(DosError::fileNotFound);
  // The host's rename would silently replace an existing target. As locate ignores case, a new
  // name that differs from the old one only in case also counts as existing.
  if (S_ISDIR(info.st_mode) || target.exists) return DosResult::failure(DosError::accessDenied);
  if (isWriteProtectedDirectory(source.directory) || isWriteProtectedDirectory(target.directory)) {
    return DosResult::failure(DosError::accessDenied);
  }
  // Source and target may lie in different directories, which moves the file. Across host file
  // systems rename fails, and the program gets accessDenied.
  if (::rename(source.path().c_str(), target.path().c_str()) != 0) {
    return DosResult::failure(fromErrno(errno, DosError::fileNotFound));
  }
  return DosResult::success();
}

DosResult DosFiles::makeDirectory(std::string_view path) {
  Located place;
  if (const DosError error = locate(path, place); error != DosError::none) return DosResult::failure(error);
  // An entry of any kind under that name blocks the new directory, even a file or a dangling link.
  if (place.name.empty() || place.exists || isWriteProtectedDirectory(place.directory)) {
    return DosResult::failure(DosError::accessDenied);
  }
  if (::mkdir(place.path().c_str(), 0777) != 0) return DosResult::failure(fromErrno(errno, DosError::pathNotFound));
  return DosResult::success();
}

DosResult DosFiles::removeDirectory(std::string_view path) {
  Located place;
  if (const DosError error = locate(path, place); error != DosError::none) return DosResult::failure(error);
  if (place.name.empty()) return DosResult::failure(DosError::currentDirectory);
  struct stat info {};
  // lstat, unlike the stat in locate, sees a link to a directory as a link, so it is refused here;
  // rmdir could not remove it either.
  if (!place.exists || ::lstat(place.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return DosResult::failure(DosError::pathNotFound);
  }
  if (isWriteProtectedDirectory(place.directory)) return DosResult::failure(DosError::accessDenied);
  // rmdir takes only empty directories; one with entries in it comes back as accessDenied.
  if (::rmdir(place.path().c_str()) != 0) return DosResult::failure(fromErrno(errno, DosError::pathNotFound));
  return DosResult::success();
}

DosResult DosFiles::findFirst(std::string_view pattern, uint8_t attributes, DiskTransferArea& area) {
  // Cleared first, so that after a failed findFirst a findNext on the same area reports
  // noMoreFiles instead of going on with an older search.
  area.searching = false;
  Located place;
  if (const DosError error = locate(pattern, place); error != DosError::none) return DosResult::failure(error);
  if (place.name.empty()) return DosResult::failure(DosError::noMoreFiles);
  // The pattern is the last part as the program wrote it, not a host name it happens to match.
  const std::optional<DosPathParts> parts = splitDosPath(pattern);
  area.hostDirectory = place.directory;
  area.pattern = entryName(parts->name);
  area.attributes = attributes;
  area.lastShortName.clear();
  area.lastHostName.clear();
  area.searching = true;
  return searchOn(area);
}

DosResult DosFiles::findNext(DiskTransferArea& area) {
  if (!area.searching) return DosResult::failure(DosError::noMoreFiles);
  return searchOn(area);
}

// Reads the whole directory on every call and picks the smallest key above the last one returned.
// No host stream stays open between calls, the order does not depend on the host, and the program
// may delete each file as it finds it.
DosResult DosFiles::searchOn(DiskTransferArea& area) const {
  // The host name breaks ties, so two host files with the same short name are both returned, one
  // after the other.
  const EntryKey last{area.lastShortName, area.lastHostName};
  const bool resuming = !area.lastHostName.empty();
  std::optional<EntryKey> best;
  struct stat bestInfo {};

  DIR* stream = ::opendir(area.hostDirectory.c_str());
  if (stream != nullptr) {
    while (const dirent* entry = ::readdir(stream)) {
      const std::string hostName(entry->d_name);
      const std::optional<std::string> name = shortName(hostName);
      if (!name || !matchesPattern(area.pattern, entryName(*name))) continue;
      EntryKey key{*name, hostName};
      // With A, C and B read in that order and A returned last, A is skipped, C becomes best and B
      // then replaces it; the next call returns C. Testing the key first saves examining entries
      // that cannot win.
      if ((resuming && !(last < key)) || (best && !(key < *best))) continue;
      struct stat info {};
      if (!hostStat(area.hostDirectory + "/" + hostName, info)) continue;  // a dangling link
      // Regular files match whatever attributes were asked for, directories only on request, and
      // pipes and devices not at all.
      const bool wanted = S_ISREG(info.st_mode) ||
                          (S_ISDIR(info.st_mode) && (area.attributes & dos_attribute::directory) != 0);
      if (!wanted) continue;
      best = std::move(key);
      bestInfo = info;
    }
    ::closedir(stream);
  }

  if (!best) {
    // Ends the search for good: later findNext calls fail without reading the directory. A
    // directory that could not be opened also ends up here.
    area.searching = false;
    return DosResult::failure(DosError::noMoreFiles);
  }
  area.found = foundFile(best->first, bestInfo);
  area.lastShortName = best->first;
  area.lastHostName = best->second;
  return DosResult::success();
}

}  // namespace platform
