#pragma once
// A few threads that run jobs in the order they came, with a bound on the jobs waiting: the outputs that may
// take long (commands, clip files) run here, away from the audio loop and from each other.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace listening {

class WorkQueue {
 public:
  WorkQueue(unsigned threads, std::size_t limit);
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // False, and the job not taken, when `limit` jobs are waiting already.
  bool submit(std::function<void()> job);
  // Runs what is waiting, then stops the threads.
  void finish();

 private:
  void run();

  std::size_t limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool finishing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace listening
