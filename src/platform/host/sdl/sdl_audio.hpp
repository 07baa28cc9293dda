#pragma once
// The host's sound devices through SDL: the capture devices that feed the card's inputs and the playback
// device that sounds its output, for the runs that ask for "default" or "device:NAME". SDL's audio threads
// only fill and drain lock-free rings; everything else here runs on the machine's thread.
//
// A device that disappears during the run turns into silence (or into nothing heard) with one notice, and
// is opened again when it comes back; the run goes on either way. The windowed host hands SDL's device events
// here at its poll points; the sources and the sink also look after their devices themselves as they are
// read and written, so this works without a window too.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/audio_endpoints.hpp"
#include "platform/host/wav_sink.hpp"
#include "platform/machine/audio_stream.hpp"

namespace platform {

class SdlAudioDevice;

struct AudioDeviceNames {
  std::vector<std::string> capture;
  std::vector<std::string> playback;
};

class SdlAudio : public std::enable_shared_from_this<SdlAudio> {
 public:
  // Starts SDL's audio; nothing, with SDL's reason, when the host has no audio system SDL can use.
  // `report` receives the notices of devices that go and come back.
  static std::shared_ptr<SdlAudio> start(HostReport report, std::string& reason);
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  AudioDeviceNames deviceNames() const;
  // The text of --list-devices: the capture and the playback devices' names, one a line under a heading each.
  std::string listing() const;

  // The capture device of that name (the default device for an empty name), ready to be read.
  std::unique_ptr<AudioSource> openCapture(const std::string& name, std::string& reason);
  // The default playback device.
  std::unique_ptr<AudioSink> openPlayback(std::string& reason);
  // Both, for openAudioEndpoints; they keep this audio system alive.
  AudioDevices devices();

  // SDL's device events, from the window's event loop: `which` is the device id for a removal.
  void deviceRemoved(uint32_t which);
  void deviceAdded(bool capture);
  // Looks after lost devices; cheap when called often (it acts at most every few hundred milliseconds).
  void maintain();

  void report(const std::string& message) const;

 private:
  friend class SdlAudioDevice;
  explicit SdlAudio(HostReport report);
  void enrol(SdlAudioDevice* device);
  void leave(SdlAudioDevice* device);

  HostReport report_;
  std::vector<SdlAudioDevice*> devices_;
  std::chrono::steady_clock::time_point nextLook_{};
};

}  // namespace platform
