#pragma once
// A private PulseAudio server for a test, as a desktop has one: two null sinks ("Speakers", the default, and
// "Room"), a source remapped from Room's monitor ("Room Microphone") and the monitors themselves. Its
// runtime directory, state and configuration are the test's own, clients never start a server of their own
// (no autospawn), and it is stopped when the object goes, also when the test fails. The server can be
// stopped and started again (the same socket), as a sound server that restarts.
//
//   e2e::PulseServer server(scratch.path());
//   ASSERT_TRUE(server.start()) << server.error();
//   server.useInThisProcess();             // SDL_AUDIODRIVER=pulseaudio and the server's address
//   server.play("room", samples);          // paplay: what a microphone in the room would hear
//
// Every wait is bounded: the server must answer within 10 s, each client tool runs at most 20 s.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "e2e/support/run_child.hpp"

namespace e2e {

class PulseServer {
 public:
  // The default capture device: the remapped source, or Room's monitor itself.
  enum class DefaultSource : uint8_t { remapped, monitor };

  explicit PulseServer(const std::filesystem::path& directory, DefaultSource source = DefaultSource::remapped);
  ~PulseServer();
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  // Whether Debian's pulseaudio and its client tools are installed (a test skips without them).
  static bool available();

  // Starts the server and waits until it answers; false with error() when it does not.
  bool start();
  // Stops it (SIGTERM, SIGKILL after 5 s) and waits for it to be gone; nothing when it is not running.
  void stop();
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::string& error() const { return error_; }

  // What a client needs to reach this server and no other, SDL_AUDIODRIVER=pulseaudio included.
  std::vector<std::pair<std::string, std::string>> clientEnvironment() const;
  // The same set in this process's environment, for SDL in the test itself.
  void useInThisProcess() const;

  // pactl with these arguments (at most 20 s).
  ChildRun pactl(const std::vector<std::string>& arguments) const;
  // Plays 16-bit mono samples at 6144 Hz into the sink, waiting until they have played.
  bool play(const std::string& sink, const std::vector<int16_t>& samples) const;
  // Records `seconds` of the source as 16-bit mono at 6144 Hz.
  std::vector<int16_t> record(const std::string& source, double seconds) const;

 private:
  std::filesystem::path directory_;
  // The socket and the runtime directory, short enough for a socket's path (108 bytes) wherever the test's
  // own directory is; made with the object and removed with it.
  std::filesystem::path runtime_;
  DefaultSource source_;
  pid_t pid_ = -1;
  std::string error_;
};

}  // namespace e2e
