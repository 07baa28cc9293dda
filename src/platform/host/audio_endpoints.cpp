/*
 * Turns the audio choices of a run into the sources and the sink that the machine reads and
 * writes. openAudioEndpoints checks the output choice, makes the inputs, then makes the sink, and
 * stops at the first error. The two make functions tell two troubles apart: a non-empty `error`
 * ends the start, while a non-empty `fallbackReason` comes with a usable source or sink and only
 * becomes a notice. `ok` is set once every step has passed; after an error the result may already
 * hold some inputs.
 */
#include "platform/host/audio_endpoints.hpp"

#include <algorithm>
#include <utility>

#include "platform/host/audio_output_guard.hpp"
#include "platform/host/audio_sources.hpp"
#include "platform/host/regular_file.hpp"

namespace platform {

namespace {

constexpr const char* noDeviceSupport = "this host has no audio devices";

std::string captureDeviceText(const AudioSourceChoice& choice) {
  if (choice.kind == AudioSourceKind::systemDefault) return "the default capture device";
  return "capture device \"" + choice.name + "\"";
}

// The inputs that asked for one device and hear silence instead, for one notice about that device.
struct SilentDevice {
  // Points into the HostOptions given to openAudioEndpoints, so it must not outlive that call.
  const AudioSourceChoice* choice;
  std::string reason;
  // True when the device's own source was kept and may still open; false when a SilenceSource took
  // its place for the run.
  bool awaited;
  std::string inputs;
};

// For a named device X that two inputs wait for: capture device "X" cannot be opened (reason):
// silence on Line-In, CD until it is there; then the hint about --list-devices.
std::string silentDeviceNotice(const SilentDevice& silent) {
  std::string text = captureDeviceText(*silent.choice) + " cannot be opened (" + silent.reason + "): silence on " +
                     silent.inputs;
  if (silent.awaited) text += " until it is there";
  // A name the system does not know is most likely mistyped.
  if (silent.choice->kind == AudioSourceKind::device) text += "; --list-devices shows the devices there are";
  return text;
}

}  // namespace

MadeSource makeAudioSource(const AudioSourceChoice& choice, const AudioDevices& devices, HostReport report) {
  MadeSource made;
  switch (choice.kind) {
    case AudioSourceKind::silence:
      made.source = std::make_unique<SilenceSource>();
      break;
    case AudioSourceKind::file:
      // A pipe would hold the start until a writer comes, a device would never end: neither is a sound file.
      if (const std::optional<std::string> kind = notAPlainFile(choice.name)) {
        made.error = "cannot read the sound file " + choice.name + ": it is " + *kind + ", not a file";
        break;
      }
      made.source = SoundFileSource::open(choice.name, choice.loop, std::move(report), made.error);
      break;
    case AudioSourceKind::systemDefault:
    case AudioSourceKind::device: {
      std::string reason;
      if (devices.openCapture) made.source = devices.openCapture(choice.name, reason);
      if (!made.source) {
        // Must not end up empty: openAudioEndpoints takes an empty `fallbackReason` to mean that
        // the device opened, and would give no notice.
        made.fallbackReason = reason.empty() ? noDeviceSupport : reason;
        made.source = std::make_unique<SilenceSource>();
      } else if (!reason.empty()) {
        // A source together with a reason is a device that is missing now; the source is kept,
        // since replacing it would end the wait for the device.
        made.fallbackReason = reason;
        made.awaited = true;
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
      std::string reason;
      if (devices.openPlayback) made.sink = devices.openPlayback(reason);
      if (!made.sink) {
        made.fallbackReason = reason.empty() ? noDeviceSupport : reason;
        made.sink = std::make_unique<NullSink>();
      } else if (!reason.empty()) {
        made.fallbackReason = reason;
        made.awaited = true;
      }
      break;
    }
  }
  return made;
}

AudioEndpoints openAudioEndpoints(const HostOptions& options, const AudioDevices& devices, HostReport report) {
  AudioEndpoints endpoints;
  // Before anything is opened: the file sink truncates its file as it is made.
  endpoints.error = refusedAudioOut(options, ".");
  if (!endpoints.error.empty()) return endpoints;
  struct Input {
    const char* name;
    const AudioSourceChoice& choice;
    // Refers to the member of `endpoints`, so the loop fills the result in place.
    std::unique_ptr<AudioSource>& source;
  };
  const Input inputs[] = {{"Line-In", options.lineIn, endpoints.lineIn},
                          {"CD", options.cd, endpoints.cd},
                          {"Microphone", options.mic, endpoints.mic}};

  std::vector<SilentDevice> silent;
  for (const Input& input : inputs) {
    MadeSource made = makeAudioSource(input.choice, devices, report);
    if (!made.error.empty()) {
      endpoints.error = std::move(made.error);
      return endpoints;
    }
    if (!made.fallbackReason.empty()) {
      // Compared by value, not by address: with Line-In and Microphone both on the default device,
      // the second finds the first's entry and `inputs` becomes "Line-In, Microphone". The first
      // input's reason stands for both.
      auto same = std::find_if(silent.begin(), silent.end(),
                               [&input](const SilentDevice& s) { return *s.choice == input.choice; });
      if (same == silent.end()) {
        silent.push_back({&input.choice, made.fallbackReason, made.awaited, input.name});
      } else {
        same->inputs += std::string(", ") + input.name;
      }
    }
    input.source = std::move(made.source);
  }
  for (const SilentDevice& device : silent) endpoints.notices.push_back(silentDeviceNotice(device));

  // Made after the inputs, so a sound file that cannot be read ends the start before the output
  // file is truncated.
  MadeSink sink = makeAudioSink(options.audioOut, devices, std::move(report));
  if (!sink.error.empty()) {
    endpoints.error = std::move(sink.error);
    return endpoints;
  }
  if (!sink.fallbackReason.empty()) {
    endpoints.notices.push_back("the default playback device cannot be opened (" + sink.fallbackReason +
                                "): the output is not heard" + (sink.awaited ? " until it is there" : ""));
  }
  endpoints.output = std::move(sink.sink);
  endpoints.ok = true;
  return endpoints;
}

}  // namespace platform
