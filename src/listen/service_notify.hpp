#pragma once
// What systemd hears from the listener (Type=notify): ready once the patterns are loaded and the outputs are
// open, a watchdog beat from the audio loop, reloading and stopping. Outside systemd these do nothing.

#include <chrono>
#include <string>

namespace listening {

class ServiceNotify {
 public:
  ServiceNotify();
  void ready(const std::string& status);
  void status(const std::string& status);
  void reloading();
  void stopping();
  // From the audio loop after every block; beats at half the watchdog's interval.
  void beat();

 private:
  std::chrono::steady_clock::duration interval_{};
  std::chrono::steady_clock::time_point nextBeat_{};
};

}  // namespace listening
