#pragma once
// Turns the audio host options into the card's three sources and its sink. Files and silence are made here;
// the system's devices come through `AudioDevices`, which the windowed host fills in. Where a device cannot
// be had (not there now, no audio system, a headless build) the input is silent and the output goes nowhere,
// with one notice for each device: a missing device never stops a run. A device that is only not there now
// is looked for again by the devices' own code, and heard from when it comes.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/audio_choice.hpp"
#include "platform/host/host_options.hpp"
#include "platform/host/wav_sink.hpp"
#include "platform/machine/audio_stream.hpp"

namespace platform {

struct AudioDevices {
  // Opens a capture device by name, the system's default for an empty name; nothing with a reason when it
  // cannot. A source with a reason: the device is not there now, and the source hears it once it comes.
  std::function<std::unique_ptr<AudioSource>(const std::string& name, std::string& reason)> openCapture;
  // Opens the system's default playback device, on the same terms.
  std::function<std::unique_ptr<AudioSink>(std::string& reason)> openPlayback;
};

struct MadeSource {
  std::unique_ptr<AudioSource> source;  // nothing only when `error` is set
  std::string error;                    // a file that cannot be read or decoded: the run must not start
  std::string fallbackReason;           // set when a device was asked for and silence is given instead
  bool awaited = false;                 // with fallbackReason: the source hears the device when it comes
};

// `report` receives a file input's messages during the run (a file damaged on the way) and at its opening.
MadeSource makeAudioSource(const AudioSourceChoice& choice, const AudioDevices& devices, HostReport report);

struct MadeSink {
  std::unique_ptr<AudioSink> sink;
  std::string error;  // a file that cannot be created
  std::string fallbackReason;
  bool awaited = false;
};

// `report` receives the file sink's write errors during the run.
MadeSink makeAudioSink(const AudioSinkChoice& choice, const AudioDevices& devices, HostReport report);

struct AudioEndpoints {
  bool ok = false;
  std::unique_ptr<AudioSource> lineIn;
  std::unique_ptr<AudioSource> cd;
  std::unique_ptr<AudioSource> mic;
  std::unique_ptr<AudioSink> output;
  std::string error;                 // the first endpoint that cannot be made; the caller exits with 2
  std::vector<std::string> notices;  // for standard error
};

AudioEndpoints openAudioEndpoints(const HostOptions& options, const AudioDevices& devices, HostReport report);

}  // namespace platform
