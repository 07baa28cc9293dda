#include "platform/host/regular_file.hpp"

#include <sys/stat.h>

namespace platform {

std::optional<std::string> notAPlainFile(const std::string& path) {
  struct stat info {};
  // stat never opens the file, so a pipe is told without waiting for a writer.
  if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return std::nullopt;
  if (S_ISFIFO(info.st_mode)) return "a pipe";
  if (S_ISDIR(info.st_mode)) return "a directory";
  if (S_ISSOCK(info.st_mode)) return "a socket";
  return "a device";
}

}  // namespace platform
