#pragma once
// The events' way out of the audio loop: the loop only posts an event; a thread of its own numbers it, writes
// it to the journal (synced) and only then to standard output and the other outputs. A slow disk or output
// holds up this thread, never the audio.

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "listen/journal.hpp"
#include "listen/listen_event.hpp"

namespace listening {

// An output after the journal: called on the dispatch thread with the numbered event and its JSON line.
using EventOutput = std::function<void(const ListenEvent& event, const std::string& json)>;

class EventDispatch {
 public:
  EventDispatch(Journal& journal, std::FILE* out, std::function<void(const std::string&)> notice);
  ~EventDispatch();
  EventDispatch(const EventDispatch&) = delete;
  EventDispatch& operator=(const EventDispatch&) = delete;

  // Outputs are added before the first event.
  void addOutput(EventOutput output) { outputs_.push_back(std::move(output)); }
  // From the audio loop; never waits for the outputs.
  void post(ListenEvent event);
  // Waits until every posted event has gone through, then stops the thread.
  void finish();

 private:
  void run();

  Journal& journal_;
  std::FILE* out_;
  std::function<void(const std::string&)> notice_;
  std::vector<EventOutput> outputs_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<ListenEvent> pending_;
  bool finishing_ = false;
  bool journalFailing_ = false;
  std::thread thread_;
};

}  // namespace listening
