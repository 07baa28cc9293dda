/*
 * Keeps one SDL audio device going through its loss and return. An open device has a nonzero id_;
 * markLost closes it and sets lost_, and retry, which acts only in that state, goes back through
 * open once the device is listed. A first opening that fails leaves lost_ unset, so it is not
 * retried here. The owner hears of each change through onChange_, which runs while no callback of
 * this device can be running.
 */
#include "platform/host/sdl/sdl_audio_device.hpp"

#include <utility>

#include "platform/host/sdl/sdl_audio.hpp"
#include "platform/machine/audio_stream.hpp"

namespace platform {

namespace {

// A lost device is looked for again this often (and at once when SDL reports a device added).
constexpr std::chrono::milliseconds retryInterval{1000};

bool deviceListed(bool capture, const std::string& name) {
  const int count = SDL_GetNumAudioDevices(capture ? 1 : 0);
  // -1: the driver cannot list its devices; only an attempt tells.
  if (count < 0) return true;
  // An empty name stands for the default device, so one listed device of the wanted kind is
  // enough; other names must match exactly.
  if (name.empty()) return count > 0;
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
  // The callback has ended by the time this object is taken off the audio system's hands.
  close();
  audio_.leave(this);
}

bool SdlAudioDevice::open(std::string& reason) {
  close();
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
  lost_ = false;
  // SDL opens a device paused, so the owner is told before the first callback can run; unpausing
  // first would let the callback race with the owner's preparations.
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

void SdlAudioDevice::markLost() {
  if (lost_) return;
  close();
  lost_ = true;
  nextRetry_ = std::chrono::steady_clock::now() + retryInterval;
  if (onChange_) onChange_(false);
  audio_.report(description() + " is gone: " + (capture_ ? "silence" : "the output is not heard") +
                " until it comes back");
}

void SdlAudioDevice::checkStatus() {
  if (id_ != 0 && SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED) markLost();
}

void SdlAudioDevice::retry(std::chrono::steady_clock::time_point now, bool immediately) {
  if (!lost_) return;
  if (!immediately && now < nextRetry_) return;
  // Set before the attempt, so a device that is missing or fails to open costs one paced try a
  // second: after a try at 5.0 s the next comes at 6.0 s at the earliest, unless an immediate one
  // is asked for.
  nextRetry_ = now + retryInterval;
  if (!deviceListed(capture_, name_)) return;
  std::string reason;
  if (open(reason)) audio_.report(description() + " is back");
}

}  // namespace platform
