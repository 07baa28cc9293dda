#pragma once
// A private X server for a test: Xvfb on a display number of its own choosing (-displayfd), no TCP, stopped
// when the object goes (also when the test fails). Tests that need an X display start one, point the program
// at it with DISPLAY, and may kill it mid-run to take the display away.
//
//   e2e::XServer x;
//   if (!x.running()) GTEST_SKIP() << x.error();
//   options.environment = {{"DISPLAY", x.display()}};

#include <sys/types.h>

#include <string>

namespace e2e {

class XServer {
 public:
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool running() const { return pid_ > 0; }
  // Why it could not be started (Xvfb missing, no display number within 10 s).
  const std::string& error() const { return error_; }
  // ":N".
  const std::string& display() const { return display_; }
  pid_t pid() const { return pid_; }

 private:
  void stop();

  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
};

}  // namespace e2e
