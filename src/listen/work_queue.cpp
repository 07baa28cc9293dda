/*
 * Runs submitted jobs on a fixed number of threads, which take them in order from a bounded queue.
 */
#include "listen/work_queue.hpp"

namespace listening {

WorkQueue::WorkQueue(unsigned threads, std::size_t limit) : limit_(limit) {
  for (unsigned t = 0; t < threads; ++t) threads_.emplace_back([this] { run(); });
}

WorkQueue::~WorkQueue() { finish(); }

bool WorkQueue::submit(std::function<void()> job) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Only waiting jobs count towards the limit; a running one has left the queue.
    if (jobs_.size() >= limit_ || finishing_) return false;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

void WorkQueue::finish() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    finishing_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) {
    // The joinable() test lets the destructor call finish() again.
    if (t.joinable()) t.join();
  }
}

void WorkQueue::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return !jobs_.empty() || finishing_; });
      // Jobs still queued at finish() are run before the threads end.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace listening
