#pragma once
// Watches the patterns directory (inotify), so that a pattern recorded with the manager, copied in or removed is
// picked up without a restart. A burst of changes (a file written, then renamed) makes one reload, half a second
// after the last of them.

#include <chrono>
#include <string>

namespace listening {

class PatternWatch {
 public:
  // Nothing is watched (and due() never holds) when the directory cannot be watched; `error` says why.
  PatternWatch(const std::string& directory, std::string& error);
  ~PatternWatch();
  PatternWatch(const PatternWatch&) = delete;
  PatternWatch& operator=(const PatternWatch&) = delete;

  // From the audio loop after each block: true once when the changes seen call for a reload.
  bool due();

 private:
  int fd_ = -1;
  std::chrono::steady_clock::time_point dueAt_{};
  bool pending_ = false;
};

}  // namespace listening
