#pragma once
// The hearing benchmark's sounds, all at 6144 Hz as float samples (1.0 = full scale): household sounds made
// here from their parts (our own, no licence needed), system sounds from Debian's sound theme packages (their
// licences in hearing_sounds.txt), speech by espeak-ng, and music made here.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace hearing {

inline constexpr double rate = 6144.0;
using Samples = std::vector<float>;

struct NamedSound {
  std::string name;
  Samples samples;
};

// The sounds of the tuning set (looked at while the detector was tuned) and of the held-out set (only ever
// measured), each peak-normalised to -6 dBFS. Debian's sounds that are not installed are left out (a notice on
// stderr says which).
std::vector<NamedSound> tuningSounds();
std::vector<NamedSound> heldOutSounds();

// Other sounds for the false-alarm set: Debian system sounds that are no pattern, and made ones.
std::vector<NamedSound> otherSystemSounds();

// Sentences spoken by espeak-ng (several voices and speeds), each a sound; empty when espeak-ng is missing.
std::vector<Samples> speechSounds();

// Music: random melodies over chords with a few timbres, `seconds` long, peak near full scale.
Samples music(std::mt19937& random, double seconds);

// One random everyday sound that is none of the patterns: beeps, chirps, knocks, dings, noise bursts; its kind
// into `kind` when given.
Samples randomOtherSound(std::mt19937& random, std::string* kind = nullptr);

// Scaling helpers.
double rmsOfLoudestSecond(const Samples& s);
void scaleToPeak(Samples& s, double peak);
void scaleToRms(Samples& s, double rms);

}  // namespace hearing
