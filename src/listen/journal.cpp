/*
 * Keeps events and delivery markers as lines of one file and the events still waiting in queue_.
 * open reads the file back through load, which rebuilds the last id, the delivered mark and the
 * queue. After that, append and markDelivered change the memory first and then write through
 * writeLine, which syncs and calls startAfresh when the file has grown too large. The public
 * methods lock mutex_; writeLine and startAfresh count on the caller for that, and load runs
 * before anyone else has the object.
 */
#include "listen/journal.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace listening {

namespace {

namespace fs = std::filesystem;

// write may take only part of the text, so the loop goes on from done; an interrupted call is
// simply repeated.
bool writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A rename survives a power cut only once the directory itself is synced, not just the file.
void syncDirectoryOf(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  const int fd = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// last keeps ids from being used again when the event lines are gone: after a fresh file holding
// only delivered 7 and last 7, the next event takes 8.
std::string markerLine(uint64_t delivered, uint64_t last) {
  return "{\"delivered\":" + std::to_string(delivered) + ",\"last\":" + std::to_string(last) + "}\n";
}

}  // namespace

Journal::Journal(std::string path, uint64_t maxBytes, std::size_t queueLimit, bool publishing)
    : path_(std::move(path)), maxBytes_(maxBytes), queueLimit_(queueLimit), publishing_(publishing) {}

Journal::~Journal() {
  if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<Journal> Journal::open(const std::string& path, uint64_t maxBytes, std::size_t queueLimit,
                                       bool publishing, std::string& error) {
  std::unique_ptr<Journal> journal(new Journal(path, maxBytes, queueLimit, publishing));
  if (!journal->load(error)) return nullptr;
  return journal;
}

bool Journal::load(std::string& error) {
  // A fresh start that a crash interrupted between its two renames left its new file under the temporary name.
  const std::string fresh = path_ + ".new";
  std::error_code ignored;
  if (!fs::exists(path_, ignored) && fs::exists(fresh, ignored)) fs::rename(fresh, path_, ignored);

  std::ifstream in(path_, std::ios::binary);
  std::string line;
  bool endsInNewline = true;
  while (std::getline(in, line)) {
    // getline meets the end of the file inside a line only when its newline is missing, so this
    // ends up false just for a cut last line.
    endsInNewline = !in.eof();
    // With exceptions off, a damaged line gives a discarded value, which is no object.
    const nlohmann::json json = nlohmann::json::parse(line, nullptr, false);
    if (!json.is_object()) continue;  // cut short by a crash
    if (json.contains("delivered") && json["delivered"].is_number_unsigned()) {
      delivered_ = std::max(delivered_, json["delivered"].get<uint64_t>());
      if (json.contains("last") && json["last"].is_number_unsigned()) {
        lastId_ = std::max(lastId_, json["last"].get<uint64_t>());
      }
    } else if (json.contains("id") && json["id"].is_number_unsigned()) {
      const uint64_t id = json["id"].get<uint64_t>();
      lastId_ = std::max(lastId_, id);
      queue_.push_back({id, line});
    }
  }
  // Done after the whole file is read, since markers follow the events they cover: events 4, 5 and
  // 6 with a marker for 5 leave only 6.
  std::erase_if(queue_, [&](const QueuedEvent& e) { return e.id <= delivered_; });
  while (queue_.size() > queueLimit_) {
    queue_.pop_front();
    ++dropped_;
  }

  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    error = "cannot write the journal " + path_ + ": " + std::strerror(errno);
    return false;
  }
  size_ = static_cast<uint64_t>(::lseek(fd_, 0, SEEK_END));
  // The next line starts on a line of its own even after a cut one.
  if (!endsInNewline && !writeAll(fd_, "\n")) {
    error = "cannot write the journal " + path_ + ": " + std::strerror(errno);
    return false;
  }
  if (!publishing_ && !queue_.empty()) {
    // Without a broker nothing waits: the events a publishing run left are given up.
    delivered_ = queue_.back().id;
    queue_.clear();
    // Without this marker on disk, a later run with a broker would find these events and send
    // them.
    if (!writeLine(markerLine(delivered_, lastId_))) {
      error = "cannot write the journal " + path_ + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

bool Journal::writeLine(const std::string& line) {
  if (!writeAll(fd_, line) || ::fdatasync(fd_) != 0) return false;
  size_ += line.size();
  // Checked after the write, so the file can pass maxBytes_ by the last text written before it is
  // replaced.
  if (size_ > maxBytes_) return startAfresh();
  return true;
}

// The new file is complete and synced before the old one is renamed, so a crash between the
// renames leaves it under the .new name, where load picks it up.
bool Journal::startAfresh() {
  const std::string fresh = path_ + ".new";
  const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::string text = markerLine(delivered_, lastId_);
  for (const QueuedEvent& e : queue_) text += e.json + "\n";
  if (!writeAll(fd, text) || ::fsync(fd) != 0) {
    ::close(fd);
    return false;
  }
  std::error_code error;
  fs::rename(path_, path_ + ".1", error);
  fs::rename(fresh, path_, error);
  syncDirectoryOf(path_);
  ::close(fd_);
  // The descriptor follows the file and not its name, so it stays good after the rename.
  fd_ = fd;
  ::lseek(fd_, 0, SEEK_END);
  size_ = text.size();
  return !error;
}

uint64_t Journal::nextId() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return ++lastId_;
}

bool Journal::append(uint64_t id, const std::string& json) {
  const std::lock_guard<std::mutex> lock(mutex_);
  lastId_ = std::max(lastId_, id);
  bool droppedNow = false;
  if (publishing_) {
    queue_.push_back({id, json});
    while (queue_.size() > queueLimit_) {
      droppedNow = true;
      // The queue is full: the oldest event is given up, and the marker says so.
      delivered_ = queue_.front().id;
      queue_.pop_front();
      ++dropped_;
    }
  } else {
    delivered_ = id;
  }
  // Event and marker go out as one text, with one sync for both.
  std::string text = json + "\n";
  if (!publishing_ || droppedNow) text += markerLine(delivered_, lastId_);
  return writeLine(text);
}

std::optional<QueuedEvent> Journal::firstUndelivered() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (queue_.empty()) return std::nullopt;
  // A copy, usable after the lock is released; the event stays queued until markDelivered.
  return queue_.front();
}

void Journal::markDelivered(uint64_t id) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // An event may have been dropped while it was being sent, so a late call must not move the mark
  // back: with 4 marked, 3 changes nothing.
  if (id <= delivered_) return;
  delivered_ = id;
  while (!queue_.empty() && queue_.front().id <= id) queue_.pop_front();
  writeLine(markerLine(delivered_, lastId_));
}

std::size_t Journal::undelivered() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

uint64_t Journal::dropped() {
  const std::lock_guard<std::mutex> lock(mutex_);
  return dropped_;
}

}  // namespace listening
