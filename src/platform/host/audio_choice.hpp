#pragma once
// What the user asked to feed the card's inputs with, and where its output goes, as written in the host
// options: "default", "device:NAME", "file:PATH" (",loop" repeats it), "silence"; and for the output
// "default", "file:PATH.wav", "none".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class AudioSourceKind : uint8_t { systemDefault, device, file, silence };

struct AudioSourceChoice {
  AudioSourceKind kind = AudioSourceKind::silence;
  std::string name;   // device: its name; file: its path
  bool loop = false;  // file: start again at the end
  friend bool operator==(const AudioSourceChoice&, const AudioSourceChoice&) = default;
};

enum class AudioSinkKind : uint8_t { systemDefault, file, none };

struct AudioSinkChoice {
  AudioSinkKind kind = AudioSinkKind::none;
  std::string path;  // file: where the WAV file goes
  friend bool operator==(const AudioSinkChoice&, const AudioSinkChoice&) = default;
};

// Nothing for a malformed text (an empty name or path, an unknown kind). Only a final ",loop" is the flag,
// so a path may hold commas of its own.
std::optional<AudioSourceChoice> parseAudioSourceChoice(std::string_view text);
// A file sink's path must end in ".wav" (any case): the sink writes WAV whatever the name says, and the rule
// keeps a slip of the hand from overwriting a sound file of another kind.
std::optional<AudioSinkChoice> parseAudioSinkChoice(std::string_view text);

}  // namespace platform
