#pragma once
// --exec=PROGRAM: a command run for each event, without a shell (the event's text never reaches one). It gets
// the event in its environment (ORVANNE_EVENT_ID, ORVANNE_PATTERN, ORVANNE_REMARK, ORVANNE_DETECTOR,
// ORVANNE_SCORE, ORVANNE_THRESHOLD, ORVANNE_START, ORVANNE_PEAK, ORVANNE_END, ORVANNE_CLIP and the whole line as
// ORVANNE_EVENT) and as its JSON line on standard input; its standard output is discarded (standard output is
// the listener's event stream) and what it writes on standard error is logged with its exit status. At most
// `concurrency` commands run at once; further events wait (up to 100, then they are passed over, said once). A
// command still running after the timeout is stopped (SIGTERM to its process group, SIGKILL a second later).
// The broker's password is taken out of the environment it inherits.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "listen/listen_event.hpp"
#include "listen/work_queue.hpp"

namespace listening {

class ExecHook {
 public:
  ExecHook(std::string program, std::chrono::milliseconds timeout, unsigned concurrency,
           std::function<void(const std::string&)> notice);

  void submit(const ListenEvent& event, const std::string& json);
  // Waits for the commands that run and wait (each within its timeout).
  void finish() { queue_.finish(); }

 private:
  void run(const std::vector<std::string>& environment, const std::string& json, uint64_t id);

  std::string program_;
  std::chrono::milliseconds timeout_;
  std::function<void(const std::string&)> notice_;
  std::mutex mutex_;
  bool saidFull_ = false;
  WorkQueue queue_;
};

// The environment a command gets for this event (its own variables, without the password, and the event's).
std::vector<std::string> eventEnvironment(const ListenEvent& event, const std::string& json);

}  // namespace listening
