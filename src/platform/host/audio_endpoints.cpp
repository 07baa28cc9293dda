#include "platform/host/audio_endpoints.hpp"

#include <utility>

#include "platform/host/audio_sources.hpp"

namespace platform {

namespace {

constexpr const char* noDeviceSupport = "this host has no audio devices";

}  // namespace

MadeSource makeAudioSource(const AudioSourceChoice& choice, const AudioDevices& devices, HostReport report) {
  MadeSource made;
  switch (choice.kind) {
    case AudioSourceKind::silence:
      made.source = std::make_unique<SilenceSource>();
      break;
    case AudioSourceKind::file:
      made.source = SoundFileSource::open(choice.name, choice.loop, std::move(report), made.error);
      break;
    case AudioSourceKind::systemDefault:
    case AudioSourceKind::device: {
      std::string reason = noDeviceSupport;
      if (devices.openCapture) made.source = devices.openCapture(choice.name, reason);
      if (!made.source) {
        made.fallbackReason = reason;
        made.source = std::make_unique<SilenceSource>();
      }
      break;
    }
  }
  return made;
}

MadeSink makeAudioSink(const AudioSinkChoice& choice, const AudioDevices& devices, HostReport report) {
  MadeSink made;
  switch (choice.kind) {
    case AudioSinkKind::none:
      made.sink = std::make_unique<NullSink>();
      break;
    case AudioSinkKind::file:
      made.sink = WavFileSink::create(choice.path, std::move(report), made.error);
      break;
    case AudioSinkKind::systemDefault: {
      std::string reason = noDeviceSupport;
      if (devices.openPlayback) made.sink = devices.openPlayback(reason);
      if (!made.sink) {
        made.fallbackReason = reason;
        made.sink = std::make_unique<NullSink>();
      }
      break;
    }
  }
  return made;
}

AudioEndpoints openAudioEndpoints(const HostOptions& options, const AudioDevices& devices, HostReport report) {
  AudioEndpoints endpoints;
  struct Input {
    const char* name;
    const AudioSourceChoice& choice;
    std::unique_ptr<AudioSource>& source;
  };
  const Input inputs[] = {{"Line-In", options.lineIn, endpoints.lineIn},
                          {"CD", options.cd, endpoints.cd},
                          {"Microphone", options.mic, endpoints.mic}};

  std::string silentInputs;
  std::string captureReason;
  for (const Input& input : inputs) {
    MadeSource made = makeAudioSource(input.choice, devices, report);
    if (!made.error.empty()) {
      endpoints.error = std::move(made.error);
      return endpoints;
    }
    if (!made.fallbackReason.empty()) {
      silentInputs += silentInputs.empty() ? input.name : std::string(", ") + input.name;
      if (captureReason.empty()) captureReason = made.fallbackReason;
    }
    input.source = std::move(made.source);
  }
  if (!silentInputs.empty()) {
    endpoints.notices.push_back("no audio capture device (" + captureReason + "): silence on " + silentInputs);
  }

  MadeSink sink = makeAudioSink(options.audioOut, devices, std::move(report));
  if (!sink.error.empty()) {
    endpoints.error = std::move(sink.error);
    return endpoints;
  }
  if (!sink.fallbackReason.empty()) {
    endpoints.notices.push_back("no audio playback device (" + sink.fallbackReason + "): the output is not heard");
  }
  endpoints.output = std::move(sink.sink);
  endpoints.ok = true;
  return endpoints;
}

}  // namespace platform
