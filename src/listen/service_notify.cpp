/*
 * Passes the listener's state to systemd through sd_notify and limits the watchdog beats to the
 * rate the configured watchdog needs.
 */
#include "listen/service_notify.hpp"

#include <systemd/sd-daemon.h>

#include <cstdint>

namespace listening {

ServiceNotify::ServiceNotify() {
  uint64_t microseconds = 0;
  if (sd_watchdog_enabled(0, &microseconds) > 0 && microseconds > 0) {
    // A 30 s watchdog gives a beat every 15 s; without one the interval stays zero, which turns
    // beat() off.
    interval_ = std::chrono::microseconds(microseconds / 2);
  }
}

void ServiceNotify::ready(const std::string& status) {
  sd_notifyf(0, "READY=1\nSTATUS=%s", status.c_str());
}

void ServiceNotify::status(const std::string& status) { sd_notifyf(0, "STATUS=%s", status.c_str()); }

void ServiceNotify::reloading() { sd_notify(0, "RELOADING=1"); }

void ServiceNotify::stopping() { sd_notify(0, "STOPPING=1"); }

void ServiceNotify::beat() {
  if (interval_ == std::chrono::steady_clock::duration{}) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < nextBeat_) return;
  nextBeat_ = now + interval_;
  sd_notify(0, "WATCHDOG=1");
}

}  // namespace listening
