#include "platform/host/audio_devices/sdl_audio.hpp"

#include <SDL.h>

#include <algorithm>
#include <utility>

#include "platform/host/audio_devices/sdl_audio_device.hpp"
#include "platform/host/audio_devices/sdl_capture.hpp"
#include "platform/host/audio_devices/sdl_playback.hpp"

namespace platform {

namespace {

// How often the reads and writes look after lost devices: often enough to notice a plug within a second,
// rarely enough to cost nothing at the card's pace.
constexpr std::chrono::milliseconds lookInterval{250};

std::vector<std::string> listedNames(bool capture) {
  std::vector<std::string> names;
  const int count = SDL_GetNumAudioDevices(capture ? 1 : 0);
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, capture ? 1 : 0);
    if (name != nullptr) names.emplace_back(name);
  }
  return names;
}

bool startAudioSubsystem(std::string& reason) {
  SDL_SetMainReady();
  // The name the sound server shows for the program's streams.
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Orvanne");
  // A sound server's monitor sources are capture devices like any other (SDL leaves them out unless asked).
  SDL_SetHint(SDL_HINT_AUDIO_INCLUDE_MONITORS, "1");
  routeLibraryMessages();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    reason = SDL_GetError();
    if (reason.empty()) reason = "SDL found no audio system";
    return false;
  }
  reason.clear();
  return true;
}

}  // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANNE_LEAKS_CHECKED
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(ORVANNE_LEAKS_CHECKED)
// SDL's PulseAudio driver leaves some of the client library's allocations behind when its audio system
// stops: not ours to free, and LeakSanitizer would fail every sanitised run that had a sound server.
extern "C" const char* __lsan_default_suppressions() { return "leak:libpulse.so\n"; }
// Without the table of suppressions used, which would follow every such run's own output on standard error.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

SdlAudio::SdlAudio(NoticeSink notify, bool running, std::string reason)
    : notify_(std::move(notify)), running_(running), reason_(std::move(reason)) {}

std::shared_ptr<SdlAudio> SdlAudio::start(NoticeSink notify, std::string& reason) {
  const bool running = startAudioSubsystem(reason);
  return std::shared_ptr<SdlAudio>(new SdlAudio(std::move(notify), running, reason));
}

SdlAudio::~SdlAudio() {
  if (running_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

AudioDeviceNames SdlAudio::deviceNames() const {
  if (!running_) return {};
  return {listedNames(true), listedNames(false)};
}

std::shared_ptr<SdlCaptureStream> SdlAudio::captureStream(const std::string& name, std::string& reason) {
  if (std::shared_ptr<SdlCaptureStream> shared = streams_[name].lock()) {
    if (!shared->device().isOpen()) reason = shared->device().description() + " is not there";
    return shared;
  }
  auto stream = std::make_shared<SdlCaptureStream>(*this, name);
  streams_[name] = stream;
  if (!stream->device().start(reason) && reason.empty()) reason = "no reason given";
  return stream;
}

std::unique_ptr<SdlCaptureSource> SdlAudio::openCapture(const std::string& name, std::string& reason) {
  reason.clear();
  std::shared_ptr<SdlCaptureStream> stream = captureStream(name, reason);
  return std::unique_ptr<SdlCaptureSource>(new SdlCaptureSource(shared_from_this(), std::move(stream)));
}

std::unique_ptr<SdlPlaybackSink> SdlAudio::openPlayback(std::string& reason) {
  reason.clear();
  return SdlPlaybackSink::open(shared_from_this(), reason);
}

void SdlAudio::deviceRemoved(uint32_t which) {
  for (SdlAudioDevice* device : devices_) {
    if (device->isOpen() && device->id() == which) {
      device->markLost();
      return;
    }
  }
}

void SdlAudio::deviceAdded(bool capture) { lookForMissing(std::chrono::steady_clock::now(), true, capture); }

void SdlAudio::maintain() {
  const auto now = std::chrono::steady_clock::now();
  if (now < nextLook_) return;
  nextLook_ = now + lookInterval;
  for (SdlAudioDevice* device : devices_) device->checkStatus();
  lookForMissing(now, false, false);
}

void SdlAudio::lookForMissing(std::chrono::steady_clock::time_point now, bool eventSaysAdded, bool capture) {
  // A copy: opening calls back into the owners, which must not change the list under the loop.
  std::vector<SdlAudioDevice*> due;
  for (SdlAudioDevice* device : devices_) {
    const bool wanted = eventSaysAdded ? device->missing() && device->capture() == capture : device->retryDue(now);
    if (wanted) due.push_back(device);
  }
  if (due.empty()) return;
  // With nothing open, SDL's view of the sound system may be that of a server that is gone (its device list
  // no longer follows), or of none at all: it is started afresh. Not on SDL's own added events, which a fresh
  // start sends for every device.
  const bool noneOpen = std::none_of(devices_.begin(), devices_.end(), [](auto* d) { return d->isOpen(); });
  if (noneOpen && !eventSaysAdded) restartAudioSystem();
  for (SdlAudioDevice* device : due) device->retry(now);
}

void SdlAudio::restartAudioSystem() {
  if (running_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  running_ = startAudioSubsystem(reason_);
}

void SdlAudio::report(const std::string& message) const {
  if (notify_) {
    notify_(message);
  } else {
    noticeToStandardError(message);
  }
}

void SdlAudio::enrol(SdlAudioDevice* device) { devices_.push_back(device); }

void SdlAudio::leave(SdlAudioDevice* device) { std::erase(devices_, device); }

std::string SdlAudio::driverName() const {
  const char* driver = SDL_GetCurrentAudioDriver();
  return driver != nullptr ? driver : "unknown";
}

std::string SdlAudio::listing() const {
  std::string text;
  if (!running_) return "Audio system: none (" + reason_ + ")\n";
  text += "Audio system: " + driverName() + "\n";
  const AudioDeviceNames names = deviceNames();
  for (const bool capture : {true, false}) {
    text += capture ? "Capture devices, monitors included (--line-in, --cd, --mic=device:NAME):\n"
                    : "Playback devices:\n";
    const std::vector<std::string>& list = capture ? names.capture : names.playback;
    if (list.empty()) text += "  (none)\n";
    for (const std::string& name : list) text += "  " + name + "\n";
  }
  return text;
}

}  // namespace platform
