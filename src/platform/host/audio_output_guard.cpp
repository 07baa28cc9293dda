/*
 * Decides whether a file output may be written, comparing files by identity rather than by path
 * text. An output that already exists is compared with the file inputs and the log. Then its
 * directory is followed upwards and compared at each level with the program's own directories. The
 * first match gives the refusal text; without a match the result is empty. Nothing is created or
 * changed here.
 */
#include "platform/host/audio_output_guard.hpp"

#include <sys/stat.h>

#include <optional>
#include <utility>
#include <vector>

#include "platform/dos/dos_names.hpp"

namespace platform {

namespace {

using FileId = std::pair<dev_t, ino_t>;

// stat follows links, so a link has the identity of its target. A path that cannot be reached has
// none.
std::optional<FileId> idOf(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileId{info.st_dev, info.st_ino};
}

// The program's entries of that name in its directory, in any case, as DOS finds them.
std::vector<FileId> programEntries(const std::filesystem::path& directory, std::string_view name) {
  std::vector<FileId> found;
  std::error_code error;
  // With the error code passed in, a directory that cannot be opened gives an empty range instead
  // of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    if (!sameNameIgnoringCase(entry.path().filename().string(), name)) continue;
    // Several entries can differ only in case, so the search goes on after a hit. A link to
    // nothing has no identity and is left out.
    if (const std::optional<FileId> id = idOf(entry.path())) found.push_back(*id);
  }
  return found;
}

bool among(const FileId& id, const std::vector<FileId>& ids) {
  for (const FileId& other : ids) {
    if (other == id) return true;
  }
  return false;
}

// Whether `directory` is one of `roots` or lies inside one of them.
bool within(std::filesystem::path directory, const std::vector<FileId>& roots) {
  // The directory itself is tested first, then its parent and so on, for at most 64 levels.
  for (int depth = 0; depth < 64; ++depth) {
    const std::optional<FileId> id = idOf(directory);
    if (!id) return false;
    if (among(*id, roots)) return true;
    // The file system resolves "..", so this is the true parent even behind a link or for ".".
    const std::filesystem::path parent = directory / "..";
    if (idOf(parent) == id) return false;  // the file system's root
    directory = parent;
  }
  return false;
}

}  // namespace

std::string refusedAudioOut(const HostOptions& options, const std::filesystem::path& programDirectory) {
  if (options.audioOut.kind != AudioSinkKind::file) return {};
  const std::filesystem::path out = options.audioOut.path;
  const std::string refused = "--audio-out=file:" + options.audioOut.path + " would overwrite ";
  if (const std::optional<FileId> id = idOf(out)) {
    const struct {
      const char* name;
      const AudioSourceChoice& choice;
    } inputs[] = {{"Line-In", options.lineIn}, {"CD", options.cd}, {"Microphone", options.mic}};
    for (const auto& input : inputs) {
      // An input file that does not exist gives an empty optional, which never equals the set
      // `id`.
      if (input.choice.kind == AudioSourceKind::file && idOf(input.choice.name) == id) {
        return refused + "the sound file the " + input.name + " input plays; name another file";
      }
    }
    if (among(*id, programEntries(programDirectory, "listing.lst"))) {
      return refused + "the program's log listing.lst; name another file";
    }
  }
  // A file there may be a pattern or a check file now or become one during the run.
  const std::filesystem::path directory = out.has_parent_path() ? out.parent_path() : std::filesystem::path(".");
  // For a bare name such as take.wav `directory` is ".", since stat fails on an empty path.
  if (within(directory, programEntries(programDirectory, "patterns"))) {
    return refused + "the program's patterns (the patterns directory is the program's own); name a file elsewhere";
  }
  if (within(directory, programEntries(programDirectory, "checks"))) {
    return refused + "the program's check files (the checks directory is the program's own); name a file "
                     "elsewhere";
  }
  return {};
}

}  // namespace platform
