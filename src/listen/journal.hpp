#pragma once
// The journal: every event as one line of JSON, appended and synced to disk before the event goes anywhere
// else, so that what was reported survives a crash or a power cut. Lines {"delivered":N} mark the events up to
// N as handed to the broker (or, without a broker, to nobody), so a restart sends the rest, once, in order.
//
// The file is kept under a size: past it, the journal starts afresh with the events still to be delivered,
// and the old file stays beside it as FILE.1. A line cut short by a crash is passed over. Thread-safe.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace listening {

struct QueuedEvent {
  uint64_t id = 0;
  std::string json;
};

class Journal {
 public:
  // Reads what the file holds (it is created when missing); nothing, with the reason, when it cannot be
  // read or written. `publishing`: events wait for markDelivered; else each is marked at once.
  static std::unique_ptr<Journal> open(const std::string& path, uint64_t maxBytes, std::size_t queueLimit,
                                       bool publishing, std::string& error);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // The id the next event takes.
  uint64_t nextId();
  // Writes the event's line and syncs it. False when the disk refused: the event still waits in memory.
  bool append(uint64_t id, const std::string& json);
  // The oldest event not yet delivered.
  std::optional<QueuedEvent> firstUndelivered();
  void markDelivered(uint64_t id);
  std::size_t undelivered();
  // Events dropped from the queue because it was full, since the start.
  uint64_t dropped();

 private:
  Journal(std::string path, uint64_t maxBytes, std::size_t queueLimit, bool publishing);
  bool load(std::string& error);
  bool writeLine(const std::string& line);
  bool startAfresh();

  std::mutex mutex_;
  std::string path_;
  uint64_t maxBytes_;
  std::size_t queueLimit_;
  bool publishing_;
  int fd_ = -1;
  uint64_t size_ = 0;
  uint64_t lastId_ = 0;
  uint64_t delivered_ = 0;
  uint64_t dropped_ = 0;
  std::deque<QueuedEvent> queue_;
};

}  // namespace listening
