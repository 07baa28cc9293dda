#pragma once
// The host's sound devices through SDL: the capture devices that feed a program's inputs and the playback
// device that sounds its output, for "default" and "device:NAME". SDL's audio threads only fill and drain
// lock-free rings; everything else here runs on the thread that reads and writes the samples.
//
// The rules every program of ours follows with them:
// - a device that is not there at the start, or disappears (unplugged, the sound server stopped or
//   restarted), is silence (or the output is not heard) with one notice, and is looked for again a few times
//   a minute, at once when SDL reports a device added; one notice when it opens;
// - when none of the devices is open, each look starts SDL's audio system afresh, so a sound server that
//   starts after the program, or comes back as a new one, is found, with its devices as they are now;
// - a sound server's monitor sources (what a playback device plays) are capture devices like the others:
//   listed, opened by name, opened again;
// - inputs that hear the same device share one capture stream, so a device that goes is said once.
// A window's event loop hands SDL's device events here; the sources and the sink also look after their
// devices themselves as they are read and written, so all of this works without a window too.

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/audio_devices/program_notices.hpp"

namespace platform {

class SdlAudioDevice;
class SdlCaptureSource;
class SdlCaptureStream;
class SdlPlaybackSink;

struct AudioDeviceNames {
  std::vector<std::string> capture;
  std::vector<std::string> playback;
};

class SdlAudio : public std::enable_shared_from_this<SdlAudio> {
 public:
  // Starts SDL's audio. Where the host has no audio system SDL can use yet, the result stands all the same:
  // not running(), with SDL's reason in `reason`, and its devices are missing until a look finds one.
  // `notify` receives the notices of devices that go and come (noticeToStandardError in a program).
  static std::shared_ptr<SdlAudio> start(NoticeSink notify, std::string& reason);
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  bool running() const { return running_; }
  // Why it is not running.
  const std::string& reason() const { return reason_; }

  AudioDeviceNames deviceNames() const;
  // The audio system SDL drives ("pulseaudio", "alsa", ...), "unknown" when it cannot say.
  std::string driverName() const;
  // The text of --list-devices: the audio system, the capture and the playback devices' names, one a line
  // under a heading each (monitor sources among the capture devices).
  std::string listing() const;

  // An input that hears the capture device of that name (the default device for an empty name). Always a
  // source; `reason` is set when the device is not there now: the source is silence until it opens.
  std::unique_ptr<SdlCaptureSource> openCapture(const std::string& name, std::string& reason);
  // The default playback device, on the same terms.
  std::unique_ptr<SdlPlaybackSink> openPlayback(std::string& reason);

  // SDL's device events, from a window's event loop: `which` is the device id for a removal.
  void deviceRemoved(uint32_t which);
  void deviceAdded(bool capture);
  // Looks after lost and missing devices; cheap when called often (it acts at most every 250 ms).
  void maintain();

  void report(const std::string& message) const;

 private:
  friend class SdlAudioDevice;
  friend class SdlCaptureSource;
  SdlAudio(NoticeSink notify, bool running, std::string reason);
  void enrol(SdlAudioDevice* device);
  void leave(SdlAudioDevice* device);
  std::shared_ptr<SdlCaptureStream> captureStream(const std::string& name, std::string& reason);
  // Looks for the missing devices that are due (all of them with `now` past every retry).
  void lookForMissing(std::chrono::steady_clock::time_point now, bool eventSaysAdded, bool capture);
  void restartAudioSystem();

  NoticeSink notify_;
  bool running_;
  std::string reason_;
  std::vector<SdlAudioDevice*> devices_;
  std::map<std::string, std::weak_ptr<SdlCaptureStream>> streams_;
  std::chrono::steady_clock::time_point nextLook_{};
};

}  // namespace platform
