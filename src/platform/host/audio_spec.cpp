/*
 * Turns the text of an audio input or output option into a kind with its name or path. Whole words
 * are tried first, then prefixes, all with exact case; text that fits no form gives nothing. Only
 * the text is judged: no file or device is looked up.
 */
#include "platform/host/audio_spec.hpp"

#include <cstddef>

namespace platform {

namespace {

// The parsers compare prefixes through substr, which shortens itself to the text, so a text
// shorter than the prefix simply does not match.
constexpr std::string_view devicePrefix = "device:";
constexpr std::string_view filePrefix = "file:";
constexpr std::string_view loopSuffix = ",loop";

bool endsWithWavIgnoringCase(std::string_view path) {
  constexpr std::string_view suffix = ".wav";
  // The bare suffix is refused too: at least one character must come before it.
  if (path.size() <= suffix.size()) return false;
  const std::string_view tail = path.substr(path.size() - suffix.size());
  for (size_t i = 0; i < suffix.size(); ++i) {
    const char c = tail[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != suffix[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<AudioSourceSpec> parseAudioSourceSpec(std::string_view text) {
  AudioSourceSpec spec;
  if (text == "default") {
    spec.kind = AudioSourceKind::systemDefault;
  } else if (text == "silence") {
    spec.kind = AudioSourceKind::silence;
  } else if (text.substr(0, devicePrefix.size()) == devicePrefix) {
    spec.kind = AudioSourceKind::device;
    spec.name = text.substr(devicePrefix.size());
    if (spec.name.empty()) return std::nullopt;
  } else if (text.substr(0, filePrefix.size()) == filePrefix) {
    std::string_view path = text.substr(filePrefix.size());
    // One suffix is taken off: "file:a.wav,loop" gives a.wav looped, and "file:x,loop,loop" gives
    // "x,loop" looped. The size test comes first because the unsigned subtraction would wrap for a
    // short path.
    if (path.size() >= loopSuffix.size() && path.substr(path.size() - loopSuffix.size()) == loopSuffix) {
      spec.loop = true;
      path.remove_suffix(loopSuffix.size());
    }
    if (path.empty()) return std::nullopt;
    spec.kind = AudioSourceKind::file;
    spec.name = path;
  } else {
    return std::nullopt;
  }
  return spec;
}

std::optional<AudioSinkSpec> parseAudioSinkSpec(std::string_view text) {
  AudioSinkSpec spec;
  if (text == "default") {
    spec.kind = AudioSinkKind::systemDefault;
  } else if (text == "none") {
    spec.kind = AudioSinkKind::none;
  } else if (text.substr(0, filePrefix.size()) == filePrefix) {
    spec.kind = AudioSinkKind::file;
    spec.path = text.substr(filePrefix.size());
    // This also refuses an empty path and a ",loop" ending, which has no meaning for an output.
    if (!endsWithWavIgnoringCase(spec.path)) return std::nullopt;
  } else {
    return std::nullopt;
  }
  return spec;
}

}  // namespace platform
