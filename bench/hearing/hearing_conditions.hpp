#pragma once
// What happens to a sound between its source and the microphone, in the hearing benchmark: loudness, a
// room's colour (high-pass, an equaliser's bumps, reverberation), a player running fast or slow, and what
// else is in the room (noise at a signal-to-noise ratio, speech over the sound, music under it).

#include <random>
#include <string>
#include <vector>

#include "hearing/hearing_sounds.hpp"

namespace hearing {

enum class Overlay { none, speech, music };

struct Condition {
  std::string name;
  double snrDb = 44.0;       // the sound's loudest second (at its own level) over the noise, in RMS
  bool pinkNoise = false;
  double gainDb = 0.0;       // applied after the noise level was set from the sound's own level
  double highPassHz = 0.0;
  bool equaliser = false;
  double reverbSeconds = 0.0;  // RT60
  double speed = 1.0;
  Overlay overlay = Overlay::none;
};

std::vector<Condition> conditions();

// The sound as the condition changes it (not the noise or the overlay).
Samples transformed(const Samples& sound, const Condition& c);

// Noise of the condition's kind, RMS 1.
Samples noise(std::mt19937& random, std::size_t count, bool pink);

}  // namespace hearing
