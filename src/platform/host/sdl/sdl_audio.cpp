/*
 * Owns SDL's audio subsystem for the run and looks after the capture and playback devices enrolled
 * with it. Starting the subsystem comes first; the openers then hand out sources and sinks, each
 * given a shared pointer to this object. Lost devices are handled by two paths over the same list:
 * removal and arrival notices, and a regular look in maintain() that is limited by time.
 */
#include "platform/host/sdl/sdl_audio.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/host/sdl/alsa_messages.hpp"
#include "platform/host/sdl/sdl_audio_device.hpp"
#include "platform/host/sdl/sdl_capture.hpp"
#include "platform/host/sdl/sdl_playback.hpp"

namespace platform {

namespace {

// How often the reads and writes look after lost devices: often enough to notice a plug within a second,
// rarely enough to cost nothing at the card's pace.
constexpr std::chrono::milliseconds lookInterval{250};

std::vector<std::string> listedNames(bool capture) {
  std::vector<std::string> names;
  // SDL returns -1 when it cannot tell the number of devices; the loop then does not run and the
  // list is empty.
  const int count = SDL_GetNumAudioDevices(capture ? 1 : 0);
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, capture ? 1 : 0);
    if (name != nullptr) names.emplace_back(name);
  }
  return names;
}

bool startAudioSubsystem(std::string& reason) {
  // SDL wants this call before its initialisation when the program supplies its own main.
  SDL_SetMainReady();
  // The name the sound server shows for the program's streams.
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Orvanne");
  silenceAlsaLibraryMessages();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    reason = SDL_GetError();
    if (reason.empty()) reason = "SDL found no audio system";
    return false;
  }
  return true;
}

}  // namespace

SdlAudio::SdlAudio(HostReport report) : report_(std::move(report)) {}

std::shared_ptr<SdlAudio> SdlAudio::start(HostReport report, std::string& reason) {
  if (!startAudioSubsystem(reason)) return nullptr;
  // The object exists only after the subsystem has started, so the destructor's quit always
  // matches one successful start. It must be held by a shared_ptr, since the openers call
  // shared_from_this().
  return std::shared_ptr<SdlAudio>(new SdlAudio(std::move(report)));
}

SdlAudio::~SdlAudio() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

AudioDeviceNames SdlAudio::deviceNames() const { return {listedNames(true), listedNames(false)}; }

std::unique_ptr<AudioSource> SdlAudio::openCapture(const std::string& name, std::string& reason) {
  return SdlCaptureSource::open(shared_from_this(), name, reason);
}

std::unique_ptr<AudioSink> SdlAudio::openPlayback(std::string& reason) {
  return SdlPlaybackSink::open(shared_from_this(), reason);
}

AudioDevices SdlAudio::devices() {
  // The openers capture this pointer, so the audio system stays up as long as either of them
  // exists.
  std::shared_ptr<SdlAudio> self = shared_from_this();
  AudioDevices devices;
  devices.openCapture = [self](const std::string& name, std::string& reason) {
    return self->openCapture(name, reason);
  };
  devices.openPlayback = [self](std::string& reason) { return self->openPlayback(reason); };
  return devices;
}

void SdlAudio::deviceRemoved(uint32_t which) {
  for (SdlAudioDevice* device : devices_) {
    // The id is compared only while the device is open. At most one device is marked, and the loop
    // ends there, so it no longer depends on the list after markLost().
    if (device->isOpen() && device->id() == which) {
      device->markLost();
      return;
    }
  }
}

void SdlAudio::deviceAdded(bool capture) {
  const auto now = std::chrono::steady_clock::now();
  // A copy: reopening calls back into the owner, which must not change the list under the loop.
  const std::vector<SdlAudioDevice*> devices = devices_;
  for (SdlAudioDevice* device : devices) {
    if (device->capture() == capture) device->retry(now, true);
  }
}

void SdlAudio::maintain() {
  const auto now = std::chrono::steady_clock::now();
  // Callers may come as often as they like: after a look at 1000 ms, a call at 1100 ms returns at
  // once and one at 1250 ms looks again.
  if (now < nextLook_) return;
  nextLook_ = now + lookInterval;
  const std::vector<SdlAudioDevice*> devices = devices_;
  for (SdlAudioDevice* device : devices) {
    // The status is checked before the retry, so that a loss found now can be acted on in the same
    // pass.
    device->checkStatus();
    device->retry(now, false);
  }
}

void SdlAudio::report(const std::string& message) const {
  if (report_) {
    report_(message);
  } else {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
}

// The list holds plain pointers and does not own the devices, so a device must leave before it is
// destroyed; the loops above would otherwise call into freed memory.
void SdlAudio::enrol(SdlAudioDevice* device) { devices_.push_back(device); }

void SdlAudio::leave(SdlAudioDevice* device) { std::erase(devices_, device); }

std::string SdlAudio::listing() const {
  std::string text;
  // SDL returns null here when no audio driver has been initialised.
  const char* driver = SDL_GetCurrentAudioDriver();
  text += std::string("Audio system: ") + (driver != nullptr ? driver : "unknown") + "\n";
  const AudioDeviceNames names = deviceNames();
  for (const bool capture : {true, false}) {
    text += capture ? "Capture devices (--line-in, --cd, --mic=device:NAME):\n" : "Playback devices:\n";
    const std::vector<std::string>& list = capture ? names.capture : names.playback;
    if (list.empty()) text += "  (none)\n";
    for (const std::string& name : list) text += "  " + name + "\n";
  }
  return text;
}

}  // namespace platform
