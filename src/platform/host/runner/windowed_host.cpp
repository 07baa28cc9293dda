#include "platform/host/runner/windowed_host.hpp"

#include <utility>

#include "platform/pc/pc.hpp"

#if defined(ORVANNE_SDL_HOST)
#include "platform/host/sdl/sdl_backend.hpp"
#endif

namespace platform {

namespace {

bool asksForDevice(const AudioSourceChoice& choice) {
  return choice.kind == AudioSourceKind::systemDefault || choice.kind == AudioSourceKind::device;
}

// For the output only the system default counts as a device; the three inputs may also name one.
bool asksForDevice(const HostOptions& options) {
  return asksForDevice(options.lineIn) || asksForDevice(options.cd) || asksForDevice(options.mic) ||
         options.audioOut.kind == AudioSinkKind::systemDefault;
}

}  // namespace

#if defined(ORVANNE_SDL_HOST)

bool windowedHostBuilt() { return true; }

WindowedAudio startWindowedAudio(const HostOptions& options) {
  WindowedAudio audio;
  // With no device asked for, the openers and the system pointer stay empty and SDL audio is never
  // started.
  if (!asksForDevice(options)) return audio;
  // Started also where there is no audio system yet: a sound server may come later.
  std::string reason;
  std::shared_ptr<SdlAudio> system = startSdlAudio(reason);
  // The openers are made before the move, which leaves the local pointer empty.
  audio.devices = audioDevicesOf(system);
  audio.system = std::move(system);
  return audio;
}

bool listAudioDevices(std::string& listing, std::string& reason) { return listSdlAudioDevices(listing, reason); }

std::unique_ptr<HostLink> openWindowedHost(Pc& pc, const HostOptions& options, const WindowedAudio& audio,
                                           std::string& notice) {
  // The pointer's type was erased to void in WindowedAudio; the cast back is valid because
  // startWindowedAudio stores an SdlAudio there. A null pointer stays null.
  return openSdlWindow(pc, options, std::static_pointer_cast<SdlAudio>(audio.system), notice);
}

#else

namespace {

constexpr const char* withoutSdl = "this build has no SDL host";

// Openers that say why there is no device.
AudioDevices noDevices(const std::string& reason) {
  // Each opener holds its own copy of the reason, so it can still be called after this function
  // has returned.
  AudioDevices devices;
  devices.openCapture = [reason](const std::string&, std::string& why) -> std::unique_ptr<AudioSource> {
    why = reason;
    return nullptr;
  };
  devices.openPlayback = [reason](std::string& why) -> std::unique_ptr<AudioSink> {
    why = reason;
    return nullptr;
  };
  return devices;
}

}  // namespace

bool windowedHostBuilt() { return false; }

WindowedAudio startWindowedAudio(const HostOptions& options) {
  WindowedAudio audio;
  if (asksForDevice(options)) audio.devices = noDevices(withoutSdl);
  return audio;
}

bool listAudioDevices(std::string&, std::string& reason) {
  reason = std::string(withoutSdl) + ", so it knows no audio devices";
  return false;
}

std::unique_ptr<HostLink> openWindowedHost(Pc&, const HostOptions&, const WindowedAudio&, std::string& notice) {
  notice = std::string(withoutSdl) + ": running headless";
  return nullptr;
}

#endif

}  // namespace platform
