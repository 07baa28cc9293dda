#include "platform/host/audio_devices/sdl_audio_device.hpp"

#include <algorithm>
#include <utility>

#include "platform/host/audio_devices/sdl_audio.hpp"
#include "platform/machine/audio_stream.hpp"

namespace platform {

namespace {

// Whether SDL lists a device of that name. The default device is never judged by the list: a sound server's
// default may be a source SDL does not list, and only an attempt tells.
bool mayBeThere(bool capture, const std::string& name) {
  if (name.empty()) return true;
  const int count = SDL_GetNumAudioDevices(capture ? 1 : 0);
  // -1: the driver cannot list its devices.
  if (count < 0) return true;
  for (int i = 0; i < count; ++i) {
    const char* listed = SDL_GetAudioDeviceName(i, capture ? 1 : 0);
    if (listed != nullptr && name == listed) return true;
  }
  return false;
}

}  // namespace

SdlAudioDevice::SdlAudioDevice(SdlAudio& audio, bool capture, std::string name, SDL_AudioCallback callback,
                               void* userdata, std::function<void(bool)> onChange)
    : audio_(audio),
      capture_(capture),
      name_(std::move(name)),
      callback_(callback),
      userdata_(userdata),
      onChange_(std::move(onChange)) {
  audio_.enrol(this);
}

SdlAudioDevice::~SdlAudioDevice() {
  close();
  audio_.leave(this);
}

bool SdlAudioDevice::start(std::string& reason) {
  if (open(reason)) return true;
  missing_ = true;
  scheduleRetry(std::chrono::steady_clock::now());
  return false;
}

bool SdlAudioDevice::open(std::string& reason) {
  close();
  if (!audio_.running()) {
    reason = audio_.reason();
    return false;
  }
  SDL_AudioSpec desired{};
  desired.freq = static_cast<int>(cardSampleRate);
  desired.format = AUDIO_S16SYS;
  desired.channels = 1;
  desired.samples = bufferSamples;
  desired.callback = callback_;
  desired.userdata = userdata_;
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts between the card's 6144 Hz mono and whatever the device does.
  const SDL_AudioDeviceID id =
      SDL_OpenAudioDevice(name_.empty() ? nullptr : name_.c_str(), capture_ ? 1 : 0, &desired, &obtained, 0);
  if (id == 0) {
    reason = SDL_GetError();
    if (reason.empty()) reason = "SDL could not open " + description();
    return false;
  }
  id_ = id;
  granted_ = obtained.samples != 0 ? obtained.samples : bufferSamples;
  missing_ = false;
  everOpen_ = true;
  attempts_ = 0;
  if (onChange_) onChange_(true);
  SDL_PauseAudioDevice(id_, 0);
  return true;
}

void SdlAudioDevice::close() {
  if (id_ == 0) return;
  // Returns once the device's thread has left the callback for good.
  SDL_CloseAudioDevice(id_);
  id_ = 0;
}

std::string SdlAudioDevice::description() const {
  const char* kind = capture_ ? "capture device" : "playback device";
  if (name_.empty()) return std::string("the default ") + kind;
  return std::string(kind) + " \"" + name_ + "\"";
}

void SdlAudioDevice::scheduleRetry(TimePoint now) {
  const auto wait = std::min<std::chrono::seconds>(longestRetry, firstRetry * (1u << std::min(attempts_, 4u)));
  ++attempts_;
  nextRetry_ = now + wait;
}

void SdlAudioDevice::markLost() {
  if (missing_) return;
  close();
  missing_ = true;
  attempts_ = 0;
  scheduleRetry(std::chrono::steady_clock::now());
  if (onChange_) onChange_(false);
  audio_.report(description() + " is gone: " + (capture_ ? "silence" : "the output is not heard") +
                " until it comes back");
}

void SdlAudioDevice::checkStatus() {
  if (id_ != 0 && SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED) markLost();
}

void SdlAudioDevice::retry(TimePoint now) {
  if (!missing_) return;
  scheduleRetry(now);
  if (!audio_.running() || !mayBeThere(capture_, name_)) return;
  const bool before = everOpen_;
  std::string reason;
  if (open(reason)) audio_.report(description() + (before ? " is back" : " is there now"));
}

}  // namespace platform
