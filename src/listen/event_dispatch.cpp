/*
 * Passes events from the posting thread to one worker thread through a queue under mutex_. post
 * and finish change the shared state under the lock and wake run, which takes the events in
 * posting order and does the slow work with the lock released.
 */
#include "listen/event_dispatch.hpp"

namespace listening {

EventDispatch::EventDispatch(Journal& journal, std::FILE* out, std::function<void(const std::string&)> notice)
    : journal_(journal), out_(out), notice_(std::move(notice)), thread_([this] { run(); }) {}

EventDispatch::~EventDispatch() { finish(); }

void EventDispatch::post(ListenEvent event) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(std::move(event));
  }
  wake_.notify_one();
}

void EventDispatch::finish() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    finishing_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void EventDispatch::run() {
  for (;;) {
    ListenEvent event;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return !pending_.empty() || finishing_; });
      // finishing_ ends the thread only once the queue is empty, so events posted before finish
      // still go through.
      if (pending_.empty()) return;
      event = std::move(pending_.front());
      pending_.pop_front();
    }
    event.id = journal_.nextId();
    const std::string json = eventJson(event);
    const bool written = journal_.append(event.id, json);
    // True only on a change: with journalFailing_ false, written true stays silent.
    if (written != !journalFailing_) {
      // Said once when the journal starts failing and once when it works again.
      notice_(written ? "the journal is written again" : "cannot write the journal; events are kept in memory");
      journalFailing_ = !written;
    }
    std::fprintf(out_, "%s\n", json.c_str());
    std::fflush(out_);
    for (const EventOutput& output : outputs_) output(event, json);
  }
}

}  // namespace listening
