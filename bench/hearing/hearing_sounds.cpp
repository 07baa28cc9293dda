/*
 * Supplies the benchmark's sounds: synthesised signals, sounds installed on the system, espeak-ng
 * speech, and random music and distractors. The synthesised ones are built by add(), which sums
 * enveloped tones into a buffer that grows as needed. The named lists pass everything through
 * addMade() or addSystemSound(), so each entry peaks at 0.5. System sounds and speech depend on
 * what is installed, so those lists can be shorter on some machines. Where a random generator is
 * passed in, every draw advances the caller's state, and the order of calls decides the result.
 */
#include "hearing/hearing_sounds.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>

#include "e2e/support/run_child.hpp"
#include "platform/host/sound_file.hpp"

namespace hearing {

namespace {

constexpr double pi = std::numbers::pi;

Samples silence(double seconds) { return Samples(static_cast<std::size_t>(seconds * rate), 0.0f); }

// Adds `tone` into `s` from `at` seconds on for `seconds`, under an attack/decay envelope.
template <typename Tone>
void add(Samples& s, double at, double seconds, double attack, double decay, Tone tone) {
  const auto first = static_cast<std::size_t>(at * rate);
  const auto count = static_cast<std::size_t>(seconds * rate);
  // The buffer only grows and tones are summed, so notes may overlap or be added in any order, and
  // the sound ends with its latest note.
  if (s.size() < first + count) s.resize(first + count, 0.0f);
  for (std::size_t n = 0; n < count; ++n) {
    const double t = static_cast<double>(n) / rate;
    // Rises linearly over `attack`, holds at 1, and falls over the last 5 ms so that the cut does
    // not click. A 0.3 s beep with a 3 ms attack is at full level from 0.003 to 0.295 s. The floor
    // of 1e-4 keeps a zero attack from dividing by zero.
    double envelope = std::min({1.0, t / std::max(attack, 1e-4), (seconds - t) / 0.005});
    // `decay` is the time in which the level falls to 1/e, about 37 %; zero means a steady tone.
    if (decay > 0.0) envelope *= std::exp(-t / decay);
    s[first + n] += static_cast<float>(envelope * tone(t));
  }
}

auto sine(double f) {
  return [f](double t) { return std::sin(2 * pi * f * t); };
}
// Entry k is the level of the harmonic at (k + 1) times f, so a zero skips one. Harmonics at 3000
// Hz or above are left out: 1800 Hz with {1, 0, 0.2} is a pure tone, since its third harmonic
// would be at 5400 Hz. The amplitudes are captured by value because the returned function outlives
// the argument.
auto harmonics(double f, std::vector<double> amplitudes) {
  return [f, amplitudes](double t) {
    double sum = 0;
    for (std::size_t k = 0; k < amplitudes.size(); ++k) {
      if (f * static_cast<double>(k + 1) < 3000.0) sum += amplitudes[k] * std::sin(2 * pi * f * static_cast<double>(k + 1) * t);
    }
    return sum;
  };
}

Samples doorbell() {
  Samples s;
  add(s, 0.0, 1.6, 0.002, 0.5, harmonics(659, {1, 0.4, 0.2}));
  add(s, 0.6, 1.8, 0.002, 0.6, harmonics(523, {1, 0.4, 0.2}));
  return s;
}
Samples phoneRing() {
  Samples s;
  // Switches between the two tones 16 times a second, so each one lasts about 31 ms.
  const auto warble = [](double t) { return std::sin(2 * pi * (std::fmod(t * 16, 1.0) < 0.5 ? 1000 : 1250) * t); };
  add(s, 0.0, 1.0, 0.01, 0, warble);
  add(s, 1.4, 1.0, 0.01, 0, warble);
  return s;
}
Samples smokeAlarm() {
  Samples s;
  for (int i = 0; i < 3; ++i) add(s, i * 0.75, 0.5, 0.003, 0, harmonics(2650, {1}));
  return s;
}
Samples microwave() {
  Samples s;
  for (int i = 0; i < 3; ++i) add(s, i * 0.5, 0.25, 0.003, 0, harmonics(2000, {1}));
  return s;
}
Samples kettle(std::mt19937& random) {
  Samples s;
  std::normal_distribution<double> breath(0.0, 0.15);
  add(s, 0.0, 2.6, 0.4, 0, [&](double t) {
    const double f = 1200 + 400 * t;
    // The phase is the integral of f, not f * t, which would rise twice as fast. The whistle goes
    // from 1200 Hz to 2240 Hz in 2.6 s.
    return std::sin(2 * pi * (1200 * t + 200 * t * t)) * (f < 3000 ? 1.0 : 0.0) + breath(random);
  });
  return s;
}
Samples knocks(std::mt19937& random) {
  Samples s;
  std::normal_distribution<double> noise(0.0, 1.0);
  // The uneven gaps make it sound like a hand. Each knock lasts 0.12 s with a 25 ms decay, so it
  // has faded below 1 % when it ends.
  for (const double at : {0.0, 0.28, 0.52, 1.1, 1.35}) {
    add(s, at, 0.12, 0.001, 0.025, [&](double t) { return 0.8 * std::sin(2 * pi * 190 * t) + 0.4 * noise(random); });
  }
  return s;
}
Samples chime() {
  Samples s;
  const double notes[] = {523.3, 659.3, 784.0, 1046.5};
  for (int i = 0; i < 4; ++i) {
    const double f = notes[i];
    add(s, i * 0.4, 1.4, 0.002, 0.45, [f](double t) {
      // The partial at 2.76 times the pitch is not a harmonic, which gives the metallic strike;
      // its own decay of 0.15 s makes it vanish before the note does. Notes start 0.4 s apart and
      // last 1.4 s, so they ring into each other.
      return std::sin(2 * pi * f * t) + 0.3 * std::sin(2 * pi * f * 2.76 * t) * std::exp(-t / 0.15);
    });
  }
  return s;
}
Samples siren() {
  Samples s;
  add(s, 0.0, 2.6, 0.05, 0, [](double t) {
    // Integral of a pitch of 1050 + 350 * sin(2 * pi * t / 1.3), so the siren sweeps between 700
    // and 1400 Hz. Dividing 350 by the angular speed is what keeps the swing at 350 Hz; 2.6 s
    // holds two full sweeps.
    const double phase = 2 * pi * (1050 * t - 350 / (2 * pi / 1.3) * std::cos(2 * pi / 1.3 * t));
    return std::sin(phase) + 0.3 * std::sin(2 * phase);
  });
  return s;
}
Samples singleBeep() {
  Samples s;
  add(s, 0.0, 0.3, 0.003, 0, sine(1000));
  return s;
}
Samples carHorn() {
  Samples s;
  add(s, 0.0, 1.2, 0.02, 0, [](double t) {
    return harmonics(415, {1, 0.7, 0.5, 0.35, 0.25, 0.2, 0.15})(t) + harmonics(520, {1, 0.6, 0.4, 0.3, 0.2})(t);
  });
  return s;
}
Samples alarmClock() {
  Samples s;
  for (int group = 0; group < 2; ++group) {
    for (int i = 0; i < 4; ++i) add(s, group * 1.2 + i * 0.14, 0.08, 0.002, 0, harmonics(1800, {1, 0, 0.2}));
  }
  return s;
}
Samples cry() {
  Samples s;
  add(s, 0.0, 1.4, 0.1, 0, [](double t) {
    const double f0 = 430 + 40 * std::sin(2 * pi * 5 * t) + 60 * t;
    const double phase = 2 * pi * f0 * t;
    return std::sin(phase) + 0.8 * std::sin(2 * phase) + 0.9 * std::sin(3 * phase) + 0.3 * std::sin(4 * phase);
  });
  return s;
}
Samples cuckoo() {
  Samples s;
  for (int i = 0; i < 2; ++i) {
    add(s, i * 1.0, 0.25, 0.03, 0.2, harmonics(700, {1, 0.1}));
    add(s, i * 1.0 + 0.3, 0.35, 0.03, 0.25, harmonics(560, {1, 0.1}));
  }
  return s;
}
Samples washerTune() {
  Samples s;
  const double notes[] = {784, 988, 1175, 988, 1319, 1175};
  for (int i = 0; i < 6; ++i) {
    // The 3000 Hz limit in harmonics() leaves the third harmonic only on the notes at 784 and 988
    // Hz, and the fifth on none.
    add(s, i * 0.3, 0.26, 0.005, 0, harmonics(notes[i], {1, 0, 0.33, 0, 0.2}));
  }
  return s;
}
Samples buzzer() {
  Samples s;
  // Odd harmonics at about 1/n approximate a square wave. The highest, the 15th, is at 2250 Hz, so
  // none is dropped.
  add(s, 0.0, 1.5, 0.01, 0, harmonics(150, {1, 0, 0.33, 0, 0.2, 0, 0.14, 0, 0.11, 0, 0.09, 0, 0.08, 0, 0.07}));
  return s;
}
Samples birdChirps() {
  Samples s;
  for (int i = 0; i < 5; ++i) {
    // The squared term makes the pitch climb by 7000 Hz per second, from 2000 to 2840 Hz within
    // each chirp.
    add(s, i * 0.35, 0.12, 0.005, 0, [](double t) { return std::sin(2 * pi * (2000 * t + 3500 * t * t)); });
  }
  return s;
}

// Converts 16-bit samples to floats from -1 up to just below 1. A failed decoding gives an empty
// result, which callers treat as no sound. There is no rate conversion in this function: the
// samples are taken at the rate the decoder delivers.
std::vector<float> resampledDecoding(const std::string& path) {
  platform::DecodedSound sound = platform::decodeSoundFile(path);
  std::vector<float> out;
  if (!sound.ok) return out;
  for (const int16_t v : sound.samples) out.push_back(static_cast<float>(v) / 32768.0f);
  return out;
}

// A system sound as a pattern hears it: its first 6 s, leading silence trimmed.
bool addSystemSound(std::vector<NamedSound>& sounds, const std::string& theme, const std::string& name) {
  const std::string path = "/usr/share/sounds/" + theme + "/stereo/" + name;
  if (!std::filesystem::exists(path)) {
    std::fprintf(stderr, "hearing_bench: %s is not installed; left out\n", path.c_str());
    return false;
  }
  Samples s = resampledDecoding(path);
  // The threshold applies to the level in the file, before scaling, and is about 98 steps of a
  // 16-bit sample. If nothing exceeds it, everything is erased and the empty check below drops the
  // sound.
  const auto loud = std::find_if(s.begin(), s.end(), [](float v) { return std::fabs(v) > 0.003f; });
  s.erase(s.begin(), loud);
  // Cutting after the trim makes the 6 s count from the first audible sample.
  if (s.size() > static_cast<std::size_t>(6 * rate)) s.resize(static_cast<std::size_t>(6 * rate));
  if (s.empty()) return false;
  scaleToPeak(s, 0.5);
  // The theme stays in the name because both themes have files such as camera-shutter, which would
  // otherwise share one label.
  sounds.push_back({theme + "/" + name.substr(0, name.find('.')), std::move(s)});
  return true;
}

void addMade(std::vector<NamedSound>& sounds, const std::string& name, Samples s) {
  scaleToPeak(s, 0.5);
  sounds.push_back({name, std::move(s)});
}

}  // namespace

// Slides a one-second window over the squared samples, adding the new one and subtracting the one
// that leaves, so the cost does not depend on the window length. A sound shorter than a second is
// averaged over its own length, so a 0.3 s beep is not diluted by silence it does not contain. An
// empty sound gives 0.
double rmsOfLoudestSecond(const Samples& s) {
  const auto window = static_cast<std::size_t>(rate);
  double best = 0.0;
  double sum = 0.0;
  for (std::size_t n = 0; n < s.size(); ++n) {
    sum += static_cast<double>(s[n]) * s[n];
    if (n >= window) sum -= static_cast<double>(s[n - window]) * s[n - window];
    best = std::max(best, sum);
  }
  return std::sqrt(best / static_cast<double>(std::min(window, std::max<std::size_t>(s.size(), 1))));
}

void scaleToPeak(Samples& s, double peak) {
  float most = 0.0f;
  for (const float v : s) most = std::max(most, std::fabs(v));
  // Scales up as well as down. A silent or empty sound is left as it is, since there is no peak to
  // divide by.
  if (most > 0.0f) for (float& v : s) v = static_cast<float>(v * peak / most);
}

void scaleToRms(Samples& s, double rms) {
  double sum = 0.0;
  for (const float v : s) sum += static_cast<double>(v) * v;
  const double now = std::sqrt(sum / static_cast<double>(std::max<std::size_t>(s.size(), 1)));
  // As with the peak, silence is left alone instead of being divided by zero.
  if (now > 0.0) for (float& v : s) v = static_cast<float>(v * rms / now);
}

std::vector<NamedSound> tuningSounds() {
  // knocks() and kettle() draw from this one generator in turn, so swapping them or adding a
  // random sound before them changes their samples. A missing system file draws nothing and leaves
  // them the same.
  std::mt19937 random(17);
  std::vector<NamedSound> sounds;
  addMade(sounds, "doorbell", doorbell());
  addSystemSound(sounds, "freedesktop", "phone-incoming-call.oga");
  addMade(sounds, "smoke-alarm", smokeAlarm());
  addMade(sounds, "knocks", knocks(random));
  addMade(sounds, "chime", chime());
  addSystemSound(sounds, "freedesktop", "bell.oga");
  addMade(sounds, "single-beep", singleBeep());
  addMade(sounds, "siren", siren());
  addSystemSound(sounds, "freedesktop", "complete.oga");
  addMade(sounds, "kettle", kettle(random));
  addSystemSound(sounds, "freedesktop", "message-new-instant.oga");
  addMade(sounds, "car-horn", carHorn());
  return sounds;
}

// Shares no entry with tuningSounds(); a sound added to one list should stay out of the other, or
// this one is no longer held out. The made sounds here use no random numbers.
std::vector<NamedSound> heldOutSounds() {
  std::vector<NamedSound> sounds;
  addMade(sounds, "phone-ring", phoneRing());
  addSystemSound(sounds, "deepin", "message.wav");
  addMade(sounds, "microwave", microwave());
  addSystemSound(sounds, "freedesktop", "alarm-clock-elapsed.oga");
  addMade(sounds, "alarm-clock", alarmClock());
  addSystemSound(sounds, "deepin", "dialog-error.wav");
  addMade(sounds, "cry", cry());
  addSystemSound(sounds, "freedesktop", "window-attention.oga");
  addMade(sounds, "cuckoo", cuckoo());
  addSystemSound(sounds, "deepin", "device-added.wav");
  addMade(sounds, "washer-tune", washerTune());
  addMade(sounds, "buzzer", buzzer());
  addMade(sounds, "bird-chirps", birdChirps());
  addSystemSound(sounds, "freedesktop", "dialog-warning.oga");
  return sounds;
}

// System sounds that appear in neither of the two lists above. Missing ones are reported on stderr
// and skipped, so the result may be empty.
std::vector<NamedSound> otherSystemSounds() {
  std::vector<NamedSound> sounds;
  for (const char* name : {"camera-shutter.oga", "trash-empty.oga", "audio-volume-change.oga", "device-removed.oga",
                           "power-unplug.oga", "screen-capture.oga", "network-connectivity-lost.oga",
                           "dialog-information.oga", "message.oga", "service-logout.oga", "suspend-error.oga",
                           "phone-outgoing-busy.oga", "device-added.oga", "service-login.oga"}) {
    addSystemSound(sounds, "freedesktop", name);
  }
  for (const char* name : {"camera-shutter.wav", "complete-copy.wav", "desktop-login.wav", "desktop-logout.wav",
                           "power-plug.wav", "trash-empty.wav", "suspend-resume.wav", "system-shutdown.wav",
                           "dialog-error-critical.wav", "screen-capture.wav"}) {
    addSystemSound(sounds, "deepin", name);
  }
  return sounds;
}

// Returns up to six utterances, each with its own voice, sentence and speed. Without espeak-ng the
// result is empty, and a failed run only leaves out its sentence, so an index here does not always
// match one in `sentences`.
std::vector<Samples> speechSounds() {
  std::vector<Samples> speech;
  const std::filesystem::path espeak = "/usr/bin/espeak-ng";
  if (!std::filesystem::exists(espeak)) {
    std::fprintf(stderr, "hearing_bench: espeak-ng is not installed; no speech\n");
    return speech;
  }
  const char* sentences[] = {
      "I told you the meeting moved to Thursday, so please bring the papers and the keys to the car.",
      "The weather will turn colder tonight with rain spreading from the west by the early morning.",
      "Could you put the kettle on? I think we still have some of that tea your sister brought along.",
      "Seventy three, eighty four, ninety five. Now read the numbers back to me slowly, one at a time.",
      "Yes, no, maybe later. We were going to call you but the phone kept ringing all afternoon.",
      "Welcome back to the programme. Tonight we talk about gardens, bicycles and the price of bread.",
  };
  const char* voices[] = {"en", "en+f3", "en-us", "en+m3", "en+f2", "en-us+m2"};
  // One file for each run: two runs at once would otherwise speak into each other's file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("orvanne-hearing-speech-" + std::to_string(getpid()) + ".wav");
  // The bound must match the length of both arrays, which are read in pairs. The speed goes from
  // 150 to 200 in steps of 10.
  for (int i = 0; i < 6; ++i) {
    e2e::ChildOptions options;
    options.arguments = {"-v", voices[i], "-s", std::to_string(150 + 10 * i), "-w", file.string(), sentences[i]};
    const e2e::ChildRun run = e2e::runChild(espeak, options);
    // All runs write the same file, so reading it after a failed run could add the previous
    // sentence a second time.
    if (!run.started || run.exitStatus != 0) continue;
    Samples s = resampledDecoding(file.string());
    if (!s.empty()) speech.push_back(std::move(s));
  }
  // If no run wrote the file, remove() just returns false.
  std::filesystem::remove(file);
  return speech;
}

Samples music(std::mt19937& random, double seconds) {
  Samples s = silence(seconds);
  // Semitones around A: the melody spans 262 to 880 Hz, and the chord roots, two octaves lower, 65
  // to 220 Hz.
  std::uniform_int_distribution<int> note(-9, 12);
  std::uniform_int_distribution<int> timbre(0, 2);
  std::uniform_real_distribution<double> tempo(0.18, 0.5);
  const double step = tempo(random);
  const std::vector<std::vector<double>> colours = {{1, 0.5, 0.3, 0.2}, {1, 0, 0.3, 0, 0.2}, {1, 0.1}};
  // No note starts in the last second, so music of one second or less stays silent.
  for (double at = 0.0; at + 1.0 < seconds; at += step) {
    const double f = 440.0 * std::pow(2.0, note(random) / 12.0);
    // A note lasts one and a half steps and overlaps the next. The min keeps add() from growing
    // the buffer past `seconds`. The range of `timbre` must match the number of colours.
    add(s, at, std::min(step * 1.5, seconds - at), 0.005, 0.3, harmonics(f, colours[static_cast<std::size_t>(timbre(random))]));
    // Starts a chord on every fourth step: with a step of 0.25 s, at 0, 1 and 2 s but not at 0.25,
    // 0.5 or 0.75 s. The ratios make a major triad that lasts until the next chord is due.
    if (std::fmod(at, step * 4) < step / 2) {
      const double root = 110.0 * std::pow(2.0, note(random) / 12.0);
      for (const double ratio : {1.0, 1.26, 1.5}) add(s, at, std::min(step * 4, seconds - at), 0.01, 0.8, harmonics(root * ratio, {0.4, 0.2}));
    }
  }
  scaleToPeak(s, 0.9);
  return s;
}

// Draws one of six kinds of sound with random pitch, length and count, and writes the kind's name
// to `kind` unless it is null. The same generator state is needed to get the same sound again.
Samples randomOtherSound(std::mt19937& random, std::string* kind) {
  std::uniform_int_distribution<int> kinds(0, 5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::normal_distribution<double> noise(0.0, 1.0);
  Samples s;
  // Even on a logarithmic scale, so low and high octaves are equally likely; a draw of 0.5 gives
  // about 829 Hz, not the arithmetic middle of 1500 Hz.
  const auto frequency = [&] { return 250.0 * std::pow(11.0, unit(random)); };  // 250 .. 2750 Hz
  const int chosen = kinds(random);
  // The order of the names must follow the case numbers below, with the tune as the default.
  if (kind != nullptr) *kind = std::array{"beeps", "chirp", "knocks", "dings", "noise burst", "tune"}[static_cast<std::size_t>(chosen)];
  switch (chosen) {
    case 0: {  // a few beeps of one pitch
      const double f = frequency();
      const double length = 0.05 + 0.6 * unit(random);
      const int count = 1 + static_cast<int>(unit(random) * 4);
      // The gap is drawn anew for each beep, so the rhythm is irregular. Beeps that happen to
      // overlap are summed by add().
      for (int i = 0; i < count; ++i) add(s, i * (length + 0.1 + 0.3 * unit(random)), length, 0.003, 0, sine(f));
      break;
    }
    case 1: {  // a chirp up or down
      const double f0 = frequency();
      const double f1 = frequency();
      const double length = 0.2 + unit(random);
      // The factor 2 in the divisor comes from integrating the pitch, so that it reaches f1 just
      // as the chirp ends.
      add(s, 0.0, length, 0.01, 0, [=](double t) { return std::sin(2 * pi * (f0 * t + (f1 - f0) * t * t / (2 * length))); });
      break;
    }
    case 2: {  // knocks or steps
      const int count = 2 + static_cast<int>(unit(random) * 6);
      const double f = 100 + 300 * unit(random);
      for (int i = 0; i < count; ++i) {
        add(s, i * (0.15 + 0.5 * unit(random)), 0.1, 0.001, 0.02 + 0.03 * unit(random),
            [&](double t) { return std::sin(2 * pi * f * t) + 0.6 * noise(random); });
      }
      break;
    }
    case 3: {  // a ding or two, struck
      const int count = 1 + static_cast<int>(unit(random) * 3);
      // Dings start 0.5 s apart and last 1.5 s, so up to three ring together, each with its own
      // pitch and decay.
      for (int i = 0; i < count; ++i) add(s, i * 0.5, 1.5, 0.002, 0.2 + 0.6 * unit(random), harmonics(frequency(), {1, 0.3, 0.1}));
      break;
    }
    case 4: {  // a burst of noise: a tap running, a door, a vacuum
      const double length = 0.3 + 3 * unit(random);
      add(s, 0.0, length, 0.05, 0, [&](double) { return noise(random); });
      break;
    }
    default: {  // a tune of random notes
      const double step = 0.1 + 0.3 * unit(random);
      const int count = 3 + static_cast<int>(unit(random) * 6);
      // Each note fills 90 % of its step, which leaves a short gap that separates repeated
      // pitches.
      for (int i = 0; i < count; ++i) add(s, i * step, step * 0.9, 0.005, 0, harmonics(frequency(), {1, 0.2}));
      break;
    }
  }
  // The same peak as the named lists, so level alone does not tell these sounds from those.
  scaleToPeak(s, 0.5);
  return s;
}

}  // namespace hearing
