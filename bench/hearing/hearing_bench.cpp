// The hearing benchmark, run by hand: how well each detector finds known sounds in rooms it was not trained
// in, how often it hears one that is not there, and what that costs.
//
//   hearing_bench [--held-out | --validation] [--bands-only] [--patterns=1,4,12] [--repeats=4]
//                 [--false-alarm-hours=1] [--sensitivity=5] [--verbose] [--scores] [--keep-patterns=DIR]
//
// --held-out and --validation take those sets of sounds instead of the tuning set (hearing_sounds.hpp);
// --bands-only hears with the spectral detector's bands alone, its lines given no share (nor any say over a
// pattern whose own beeps reach it) and each threshold derived again without them, to show what the lines add.
// --verbose names the patterns of the missed occurrences, of the wrong events (and whose sound each was heard on)
// and of the false alarms; --scores prints instead each
// pattern's spectral scores (lowest and median peak per condition, the highest on the false-alarm set and on
// each other system sound), for tuning; --keep-patterns writes the pattern files into DIR and leaves them.
//
// Patterns are made as the program records them (3.0 s, the sound 0.3 s in, a quiet room's noise) and read
// back through orvanne-scan's pattern reader. Each condition plays every pattern's sound `repeats` times,
// 16 s apart, into its own noise; an event of the right pattern that overlaps an occurrence finds it, any other
// event is a wrong one. After the conditions' totals, "spliced recordings" plays each pattern's own recording
// cut together with exact zeros and quieter noise (makeSplicedStream). The false-alarm set is an hour of other sounds: speech, music, beeps, chirps, knocks,
// dings, noise bursts and other system sounds, over a room's noise. Cost is one core's time per second of sound.
// Everything is made in memory; the pattern files go to a private directory under /tmp and are removed.

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "detector/event_merger.hpp"
#include "detector/spectral_detector.hpp"
#include "e2e/support/program_files.hpp"
#include "hearing/hearing_conditions.hpp"
#include "hearing/hearing_sounds.hpp"
#include "scan/conditioned_input.hpp"
#include "scan/level_engine.hpp"
#include "scan/pattern_set.hpp"

namespace hearing {
namespace {

namespace fs = std::filesystem;

constexpr double slotSeconds = 16.0;
constexpr double onsetSeconds = 4.0;
constexpr uint8_t slopeThreshold = 29;

struct Options {
  enum class Set { tuning, heldOut, validation } set = Set::tuning;
  bool bandsOnly = false;
  std::vector<std::size_t> patternCounts{1, 4, 12};
  int repeats = 4;
  double falseAlarmHours = 1.0;
  int sensitivity = detector::defaultSensitivity;
  std::string keepPatterns;  // --keep-patterns=DIR: write the pattern files there and leave them
  bool verbose = false;  // name the missed patterns and the false alarms' patterns
  bool scores = false;  // print the spectral scores' peaks per pattern and condition instead of the tallies
};

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::vector<int16_t> toPcm(const Samples& s) {
  std::vector<int16_t> out(s.size());
  for (std::size_t n = 0; n < s.size(); ++n) {
    out[n] = static_cast<int16_t>(std::lround(std::clamp(s[n] * 32768.0, -32768.0, 32767.0)));
  }
  return out;
}

// The patterns of the sounds, through the pattern files and the scanner's reader, as orvanne-scan gets them.
struct Enrolled {
  scan::PatternSet set;
  std::vector<detector::SpectralPattern> spectral;
  double spectralEnrolSeconds = 0.0;
};

constexpr float recordingRoom = 0.002f;  // -54 dBFS

// A pattern as the program records it: 3.0 s of a quiet room, the sound from 0.3 s on; the room's noise from
// `seed` (the pattern files': 5 + the sound's index).
Samples patternRecording(const NamedSound& sound, uint32_t seed) {
  std::mt19937 random(seed);
  Samples recording = noise(random, 18432, true);
  for (float& v : recording) v *= recordingRoom;
  const auto first = static_cast<std::size_t>(0.3 * rate);
  for (std::size_t n = 0; n < sound.samples.size() && first + n < recording.size(); ++n) {
    recording[first + n] += sound.samples[n];
  }
  return recording;
}

// A pattern as the spectral detector enrols it, or with `bandsOnly` as it would without its lines.
detector::SpectralPattern spectralPattern(uint8_t number, const std::vector<int16_t>& samples, bool bandsOnly) {
  detector::SpectralPattern p = detector::enrolPattern(number, samples);
  if (bandsOnly) {
    p.spectralTemplate.fineShare = 0.0;
    p.spectralTemplate.foreignLinesVeto = false;
    p.derived = detector::deriveThreshold(p.spectralTemplate);
  }
  return p;
}

Enrolled enrol(const std::vector<NamedSound>& sounds, const std::string& keepIn, bool bandsOnly) {
  const fs::path directory = keepIn.empty()
                                 ? fs::temp_directory_path() / ("orvanne-hearing-" + std::to_string(::getpid())) / "patterns"
                                 : fs::path(keepIn);
  fs::create_directories(directory);
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    const Samples recording = patternRecording(sounds[i], static_cast<uint32_t>(5 + i));
    char name[32];
    std::snprintf(name, sizeof name, "patt%03zu.wav", i + 1);
    std::ofstream(directory / name, std::ios::binary) << e2e::patternFile(toPcm(recording), sounds[i].name.substr(0, 32));
  }
  // The slope detector refuses some patterns the spectral one takes: each detector gets what it accepts.
  Enrolled enrolled;
  enrolled.set = scan::loadPatternSet(directory.string(), {});
  if (keepIn.empty()) fs::remove_all(directory.parent_path());
  for (const scan::PatternProblem& p : enrolled.set.problems) {
    std::fprintf(stderr, "hearing_bench: the slope detector refuses pattern %u (%u rising samples)\n", p.number,
                 p.balanceCount);
  }
  const double start = threadSeconds();
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    enrolled.spectral.push_back(spectralPattern(static_cast<uint8_t>(i + 1), toPcm(patternRecording(sounds[i], static_cast<uint32_t>(5 + i))), bandsOnly));
  }
  enrolled.spectralEnrolSeconds = threadSeconds() - start;
  return enrolled;
}

struct Heard {
  std::vector<detector::DetectionEvent> events;
  double seconds = 0.0;  // one core's time
  std::vector<std::vector<float>> scores;  // with --scores: every frame's, per pattern
};

Heard hearSlope(const Enrolled& e, std::size_t count, std::vector<int16_t> samples) {
  const double start = threadSeconds();
  std::vector<const matching::PatternMask*> masks;
  std::vector<detector::PatternTrack> tracks;
  for (const scan::ScanPattern& p : e.set.patterns) {
    if (p.number > count) continue;
    masks.push_back(&p.mask);
    tracks.push_back({p.number, slopeThreshold, 18432});
  }
  Heard heard;
  if (masks.empty()) return heard;
  const scan::LevelEngine engine = scan::makeLevelEngine(masks, 72, 1, scan::CorrelationMethod::fft);
  const scan::ConditionedInput input = scan::conditionInput(std::move(samples));
  const scan::LevelTable table = scan::computeLevels(engine, input, 0, input.blocks);
  detector::EventMerger merger("slope", tracks);
  std::vector<double> scores(masks.size());
  for (uint32_t b = 0; b < table.blocks; ++b) {
    for (std::size_t p = 0; p < masks.size(); ++p) scores[p] = table.level(b, static_cast<uint16_t>(p));
    const auto closed = merger.feed(int64_t{b + 1} * 256, scores);
    heard.events.insert(heard.events.end(), closed.begin(), closed.end());
  }
  const auto rest = merger.flush();
  heard.events.insert(heard.events.end(), rest.begin(), rest.end());
  heard.seconds = threadSeconds() - start;
  return heard;
}

Heard hearSpectral(const Enrolled& e, std::size_t count, const std::vector<int16_t>& samples, int sensitivity,
                   bool keepScores = false) {
  const double start = threadSeconds();
  std::vector<detector::SpectralPattern> patterns(e.spectral.begin(),
                                                  e.spectral.begin() + static_cast<std::ptrdiff_t>(std::min(count, e.spectral.size())));
  detector::SpectralDetector ear(std::move(patterns), {.sensitivity = sensitivity});
  Heard heard;
  if (keepScores) {
    heard.scores.resize(ear.patterns().size());
    ear.observeFrames([&](int64_t, std::span<const double> scores) {
      for (std::size_t p = 0; p < scores.size(); ++p) heard.scores[p].push_back(static_cast<float>(scores[p]));
    });
  }
  // Blocks of 256 samples, as the card delivers them.
  for (std::size_t at = 0; at < samples.size(); at += 256) {
    const auto closed = ear.feed(std::span(samples).subspan(at, std::min<std::size_t>(256, samples.size() - at)));
    heard.events.insert(heard.events.end(), closed.begin(), closed.end());
  }
  const auto rest = ear.flush();
  heard.events.insert(heard.events.end(), rest.begin(), rest.end());
  heard.seconds = threadSeconds() - start;
  return heard;
}

struct Occurrence {
  uint8_t pattern;
  int64_t onset, end;
};

struct Stream {
  std::vector<int16_t> samples;
  std::vector<Occurrence> occurrences;
};

// The occurrence of the sound of the pattern at index p (sound samples long) from `onset`: no longer than 6 s.
Occurrence occurrenceOf(std::size_t p, std::size_t onset, std::size_t sound) {
  return {static_cast<uint8_t>(p + 1), static_cast<int64_t>(onset),
          static_cast<int64_t>(onset + std::min(sound, static_cast<std::size_t>(6 * rate)))};
}

// Every pattern's sound, `repeats` times, each in a 16 s slot of its own noise and overlay.
Stream makeStream(const std::vector<Samples>& changed, const std::vector<NamedSound>& sounds, std::size_t count,
                  const Condition& c, int repeats, const std::vector<Samples>& speech, uint32_t seed) {
  std::mt19937 random(seed);
  const auto slot = static_cast<std::size_t>(slotSeconds * rate);
  const std::size_t slots = count * static_cast<std::size_t>(repeats);
  Samples mix(slots * slot, 0.0f);
  Stream stream;
  std::uniform_real_distribution<double> jitter(0.0, 0.5);
  double noiseRms = 0.0;
  for (std::size_t k = 0; k < slots; ++k) {
    const std::size_t p = k % count;
    const auto onset = k * slot + static_cast<std::size_t>((onsetSeconds + jitter(random)) * rate);
    const Samples& s = changed[p];
    for (std::size_t n = 0; n < s.size() && onset + n < mix.size(); ++n) mix[onset + n] += s[n];
    stream.occurrences.push_back(occurrenceOf(p, onset, s.size()));
    noiseRms += rmsOfLoudestSecond(sounds[p].samples) / std::pow(10.0, c.snrDb / 20.0) / static_cast<double>(slots);
  }
  const Samples background = noise(random, mix.size(), c.pinkNoise);
  for (std::size_t n = 0; n < mix.size(); ++n) mix[n] += static_cast<float>(background[n] * noiseRms);
  if (c.overlay == Overlay::speech && !speech.empty()) {
    // Talk all the time, sentence after sentence with short pauses, at -12 dBFS RMS.
    std::size_t at = 0;
    for (std::size_t i = 0; at < mix.size(); ++i) {
      Samples sentence = speech[(i + seed) % speech.size()];
      scaleToRms(sentence, 0.25);
      for (std::size_t n = 0; n < sentence.size() && at + n < mix.size(); ++n) mix[at + n] += sentence[n];
      at += sentence.size() + static_cast<std::size_t>(0.3 * rate);
    }
  } else if (c.overlay == Overlay::music) {
    Samples tune = music(random, static_cast<double>(mix.size()) / rate);
    scaleToRms(tune, 0.063);  // -24 dBFS, under the sound's -6 dBFS peak
    for (std::size_t n = 0; n < mix.size(); ++n) mix[n] += tune[n];
  }
  stream.samples = toPcm(mix);
  return stream;
}

// Recordings cut together, as archives hold them: each sound recorded as a pattern is (in a room's noise of
// its own), between stretches of exact zeros, of its room's noise going on, or of a noise 20 dB quieter, by turns:
// zeros before and after; its room before, zeros after; its room before, the quieter noise after; the quieter
// noise before and after. Heard as another pattern where a recording starts or stops is a wrong event.
Stream makeSplicedStream(const std::vector<NamedSound>& sounds, std::size_t count, int repeats, uint32_t seed) {
  std::mt19937 random(seed);
  const auto slot = static_cast<std::size_t>(slotSeconds * rate);
  const std::size_t slots = count * static_cast<std::size_t>(repeats);
  Samples mix(slots * slot, 0.0f);
  Stream stream;
  std::uniform_real_distribution<double> jitter(0.0, 0.5);
  const auto fill = [&](std::size_t from, std::size_t to, float level) {
    const Samples room = noise(random, to - from, true);
    for (std::size_t n = from; n < to; ++n) mix[n] = room[n - from] * level;
  };
  for (std::size_t k = 0; k < slots; ++k) {
    const std::size_t p = k % count;
    const std::size_t kind = (k / count) % 4;
    const Samples recording = patternRecording(sounds[p], seed + static_cast<uint32_t>(k));
    const auto start = k * slot + static_cast<std::size_t>((onsetSeconds - 0.3 + jitter(random)) * rate);
    const std::size_t end = start + recording.size();
    const float before = kind == 0 ? 0.0f : kind == 3 ? recordingRoom / 10 : recordingRoom;
    const float after = kind <= 1 ? 0.0f : recordingRoom / 10;
    fill(k * slot, start, before);
    std::copy(recording.begin(), recording.end(), mix.begin() + static_cast<std::ptrdiff_t>(start));
    fill(end, (k + 1) * slot, after);
    const auto onset = start + static_cast<std::size_t>(0.3 * rate);
    stream.occurrences.push_back(occurrenceOf(p, onset, sounds[p].samples.size()));
  }
  stream.samples = toPcm(mix);
  return stream;
}

struct Tally {
  int occurrences = 0, hits = 0, matchingEvents = 0, wrongEvents = 0;
  std::string missed;  // the patterns of the missed occurrences
  std::string wrong;   // each wrong event as its pattern>the pattern whose occurrence it overlaps (0: none)
  double seconds = 0.0, audioSeconds = 0.0;
  void add(const Tally& t) {
    occurrences += t.occurrences;
    hits += t.hits;
    matchingEvents += t.matchingEvents;
    wrongEvents += t.wrongEvents;
    seconds += t.seconds;
    audioSeconds += t.audioSeconds;
  }
};

Tally judge(const Stream& stream, const Heard& heard) {
  Tally t;
  t.occurrences = static_cast<int>(stream.occurrences.size());
  std::vector<int> found(stream.occurrences.size(), 0);
  for (const detector::DetectionEvent& e : heard.events) {
    bool matched = false;
    for (std::size_t i = 0; i < stream.occurrences.size(); ++i) {
      const Occurrence& o = stream.occurrences[i];
      if (o.pattern == e.pattern && e.endSample >= o.onset && e.startSample <= o.end + 3 * 6144) {
        ++found[i];
        matched = true;
        break;
      }
    }
    if (matched) {
      ++t.matchingEvents;
      continue;
    }
    ++t.wrongEvents;
    const auto heardOn = std::find_if(stream.occurrences.begin(), stream.occurrences.end(), [&](const Occurrence& o) {
      return e.endSample >= o.onset && e.startSample <= o.end + 3 * 6144;
    });
    t.wrong += ' ' + std::to_string(e.pattern) + '>' + std::to_string(heardOn == stream.occurrences.end() ? 0 : heardOn->pattern);
  }
  t.hits = static_cast<int>(std::count_if(found.begin(), found.end(), [](int n) { return n > 0; }));
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (found[i] != 0) continue;
    t.missed += ' ';
    t.missed += std::to_string(stream.occurrences[i].pattern);
  }
  t.seconds = heard.seconds;
  t.audioSeconds = static_cast<double>(stream.samples.size()) / rate;
  return t;
}

// The false-alarm set: slots of 16 s, each a room's noise with talk or music or neither and a few other sounds.
// With `contents`, what each slot holds, one line a slot.
std::vector<int16_t> falseAlarmSet(double hours, const std::vector<Samples>& speech,
                                   std::vector<std::string>* contents = nullptr) {
  std::mt19937 random(2026);
  const std::vector<NamedSound> system = otherSystemSounds();
  const auto slot = static_cast<std::size_t>(slotSeconds * rate);
  const auto slots = static_cast<std::size_t>(hours * 3600.0 / slotSeconds);
  Samples mix(slots * slot, 0.0f);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (std::size_t k = 0; k < slots; ++k) {
    float* at = &mix[k * slot];
    const Samples room = noise(random, slot, unit(random) < 0.5);
    const double roomLevel = std::pow(10.0, (-60.0 + 20.0 * unit(random)) / 20.0);
    for (std::size_t n = 0; n < slot; ++n) at[n] += static_cast<float>(room[n] * roomLevel);
    const double what = unit(random);
    std::string holds;
    if (what < 0.35 && !speech.empty()) {
      holds = "talk;";
      Samples sentence = speech[static_cast<std::size_t>(unit(random) * static_cast<double>(speech.size())) % speech.size()];
      scaleToRms(sentence, std::pow(10.0, (-24.0 + 12.0 * unit(random)) / 20.0));
      for (std::size_t n = 0; n < sentence.size() && n < slot; ++n) at[n] += sentence[n];
    } else if (what < 0.6) {
      holds = "music;";
      Samples tune = music(random, slotSeconds);
      scaleToRms(tune, std::pow(10.0, (-30.0 + 16.0 * unit(random)) / 20.0));
      for (std::size_t n = 0; n < slot; ++n) at[n] += tune[n];
    }
    const int others = 1 + static_cast<int>(unit(random) * 3);
    for (int i = 0; i < others; ++i) {
      std::string name;
      Samples s;
      if (unit(random) < 0.3 && !system.empty()) {
        const NamedSound& chosen = system[static_cast<std::size_t>(unit(random) * static_cast<double>(system.size())) % system.size()];
        s = chosen.samples;
        name = chosen.name;
      } else {
        s = randomOtherSound(random, &name);
      }
      const float gain = static_cast<float>(std::pow(10.0, -20.0 * unit(random) / 20.0));
      const auto start = static_cast<std::size_t>(unit(random) * (slotSeconds - 6.0) * rate);
      char placed[64];
      std::snprintf(placed, sizeof placed, " %s at %.1f s;", name.c_str(), static_cast<double>(start) / rate);
      holds += placed;
      for (std::size_t n = 0; n < s.size() && start + n < slot; ++n) at[start + n] += s[n] * gain;
    }
    if (contents != nullptr) contents->push_back(holds);
  }
  return toPcm(mix);
}

// Frame f's window ends at sample 256 * (f + 1); the best score of each pattern within each of its occurrences.
std::vector<std::vector<float>> peaksPerOccurrence(const Stream& stream, const Heard& heard) {
  std::vector<std::vector<float>> peaks(heard.scores.size());
  for (const Occurrence& o : stream.occurrences) {
    const auto& series = heard.scores[o.pattern - 1u];
    float best = 0.0f;
    for (int64_t f = o.onset / 256; f < std::min<int64_t>((o.end + 3 * 6144) / 256, static_cast<int64_t>(series.size())); ++f) {
      best = std::max(best, series[static_cast<std::size_t>(f)]);
    }
    peaks[o.pattern - 1u].push_back(best);
  }
  return peaks;
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const auto value = [&](const char* prefix) { return a.substr(std::string(prefix).size()); };
    if (a == "--held-out") {
      o.set = Options::Set::heldOut;
    } else if (a == "--validation") {
      o.set = Options::Set::validation;
    } else if (a == "--bands-only") {
      o.bandsOnly = true;
    } else if (a.starts_with("--patterns=")) {
      o.patternCounts.clear();
      std::string list = value("--patterns=");
      for (std::size_t at = 0; at < list.size();) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        o.patternCounts.push_back(std::stoul(list.substr(at, comma - at)));
        at = comma + 1;
      }
    } else if (a.starts_with("--keep-patterns=")) {
      o.keepPatterns = value("--keep-patterns=");
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a == "--scores") {
      o.scores = true;
    } else if (a.starts_with("--repeats=")) {
      o.repeats = std::stoi(value("--repeats="));
    } else if (a.starts_with("--false-alarm-hours=")) {
      o.falseAlarmHours = std::stod(value("--false-alarm-hours="));
    } else if (a.starts_with("--sensitivity=")) {
      o.sensitivity = std::stoi(value("--sensitivity="));
    } else {
      std::fprintf(stderr, "usage: hearing_bench [--held-out | --validation] [--bands-only] [--patterns=1,4,12] [--repeats=N] "
                           "[--false-alarm-hours=H] [--sensitivity=0..10] [--verbose] [--scores] "
                           "[--keep-patterns=DIR]\n");
      std::exit(2);
    }
  }
  return o;
}

std::string percent(int part, int whole) {
  char text[32];
  std::snprintf(text, sizeof text, "%3d/%-3d %5.1f %%", part, whole, whole > 0 ? 100.0 * part / whole : 0.0);
  return text;
}

int printScores(const Options& options, const std::vector<NamedSound>& sounds, const std::vector<Samples>& speech,
                const Enrolled& enrolled) {
  std::printf("\nlowest / median peak score of each pattern's occurrences; last, the false-alarm set's highest\n%-26s", "condition");
  for (std::size_t p = 0; p < sounds.size(); ++p) std::printf(" %9zu", p + 1);
  std::printf("\n");
  for (const Condition& c : conditions()) {
    std::vector<Samples> changed;
    for (const NamedSound& s : sounds) changed.push_back(transformed(s.samples, c));
    const Stream stream = makeStream(changed, sounds, sounds.size(), c, options.repeats, speech, 7919);
    const auto peaks = peaksPerOccurrence(stream, hearSpectral(enrolled, sounds.size(), stream.samples, options.sensitivity, true));
    std::printf("%-26s", c.name.c_str());
    for (auto p : peaks) {
      std::sort(p.begin(), p.end());
      std::printf(" %.2f/%.2f", p.front(), p[p.size() / 2]);
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  for (const NamedSound& other : otherSystemSounds()) {
    Samples played(static_cast<std::size_t>(10 * rate), 0.0f);
    for (std::size_t n = 0; n < other.samples.size() && n + 12288 < played.size(); ++n) played[n + 12288] = other.samples[n];
    const Heard heard = hearSpectral(enrolled, sounds.size(), toPcm(played), options.sensitivity, true);
    std::printf("%-26s", other.name.substr(0, 26).c_str());
    for (const auto& series : heard.scores) std::printf(" %9.2f", *std::max_element(series.begin(), series.end()));
    std::printf("\n");
  }
  const std::vector<int16_t> others = falseAlarmSet(options.falseAlarmHours, speech);
  const Heard heard = hearSpectral(enrolled, sounds.size(), others, options.sensitivity, true);
  std::printf("%-26s", "false-alarm set");
  for (const auto& series : heard.scores) std::printf(" %9.2f", *std::max_element(series.begin(), series.end()));
  std::printf("\n%-26s", "threshold");
  for (const auto& p : enrolled.spectral) std::printf(" %9.2f", detector::thresholdAt(p.derived, options.sensitivity));
  std::printf("\n");
  return 0;
}

int run(const Options& options) {
  using Set = Options::Set;
  const std::vector<NamedSound> sounds = options.set == Set::heldOut      ? heldOutSounds()
                                         : options.set == Set::validation ? validationSounds()
                                                                          : tuningSounds();
  const std::vector<Samples> speech = speechSounds();
  const Enrolled enrolled = enrol(sounds, options.keepPatterns, options.bandsOnly);
  const char* setName = options.set == Set::heldOut ? "held-out" : options.set == Set::validation ? "validation" : "tuning";
  std::printf("%s set%s: %zu sounds; spectral enrolment %.1f ms a pattern\n", setName,
              options.bandsOnly ? ", spectral on its bands alone" : "", sounds.size(), 1000.0 * enrolled.spectralEnrolSeconds / std::max<std::size_t>(sounds.size(), 1));
  for (const detector::SpectralPattern& p : enrolled.spectral) {
    std::printf("  pattern %3u %-36s decoys %.2f threshold %.2f\n", p.number, sounds[p.number - 1u].name.c_str(),
                p.derived.decoyScore, detector::thresholdAt(p.derived, options.sensitivity));
  }
  std::size_t most = 0;
  for (const std::size_t n : options.patternCounts) most = std::max(most, std::min(n, sounds.size()));

  if (options.scores) return printScores(options, sounds, speech, enrolled);
  std::printf("\n%-26s %-9s %8s %-18s %-8s %s\n", "condition", "detector", "patterns", "found", "ev/occ", "wrong");
  std::map<std::string, Tally> totals;
  for (const Condition& c : conditions()) {
    std::vector<Samples> changed;
    for (const NamedSound& s : sounds) changed.push_back(transformed(s.samples, c));
    std::vector<std::future<std::pair<Tally, Tally>>> work;
    for (const std::size_t n : options.patternCounts) {
      const std::size_t count = std::min(n, sounds.size());
      work.push_back(std::async(std::launch::async, [&, count] {
        const Stream stream = makeStream(changed, sounds, count, c, options.repeats, speech, static_cast<uint32_t>(count * 7919));
        const Tally slope = judge(stream, hearSlope(enrolled, count, stream.samples));
        const Tally spectral = judge(stream, hearSpectral(enrolled, count, stream.samples, options.sensitivity));
        return std::pair{slope, spectral};
      }));
    }
    for (std::size_t i = 0; i < work.size(); ++i) {
      const auto [slope, spectral] = work[i].get();
      const std::size_t count = std::min(options.patternCounts[i], sounds.size());
      for (const auto& [name, t] : {std::pair{"slope", slope}, std::pair{"spectral", spectral}}) {
        std::printf("%-26s %-9s %8zu %-18s %-8.2f %-5d %s\n", c.name.c_str(), name, count, percent(t.hits, t.occurrences).c_str(),
                    t.hits > 0 ? static_cast<double>(t.matchingEvents) / t.hits : 0.0, t.wrongEvents,
                    options.verbose ? (t.missed + (t.wrong.empty() ? "" : "; wrong" + t.wrong)).c_str() : "");
        if (count == most) totals[std::string(name)].add(t);
      }
    }
    std::fflush(stdout);
  }
  for (const auto& [name, t] : totals) {
    std::printf("all conditions, %-9s %8zu %-18s %-8.2f %d\n", name.c_str(), most, percent(t.hits, t.occurrences).c_str(),
                t.hits > 0 ? static_cast<double>(t.matchingEvents) / t.hits : 0.0, t.wrongEvents);
  }

  // Not in the totals above, which stay those of the conditions of one room each.
  for (const std::size_t n : options.patternCounts) {
    const std::size_t count = std::min(n, sounds.size());
    const Stream stream = makeSplicedStream(sounds, count, options.repeats, static_cast<uint32_t>(count * 104729));
    const Tally slope = judge(stream, hearSlope(enrolled, count, stream.samples));
    const Tally spectral = judge(stream, hearSpectral(enrolled, count, stream.samples, options.sensitivity));
    for (const auto& [name, t] : {std::pair{"slope", slope}, std::pair{"spectral", spectral}}) {
      std::printf("%-26s %-9s %8zu %-18s %-8.2f %-5d %s\n", "spliced recordings", name, count,
                  percent(t.hits, t.occurrences).c_str(), t.hits > 0 ? static_cast<double>(t.matchingEvents) / t.hits : 0.0,
                  t.wrongEvents, options.verbose ? (t.missed + (t.wrong.empty() ? "" : "; wrong" + t.wrong)).c_str() : "");
    }
  }

  if (options.falseAlarmHours > 0.0) {
    std::vector<std::string> contents;
    const std::vector<int16_t> others = falseAlarmSet(options.falseAlarmHours, speech, &contents);
    const double hours = static_cast<double>(others.size()) / rate / 3600.0;
    std::printf("\nfalse-alarm set: %.2f h of other sounds; one core each\n", hours);
    std::printf("%-9s %8s %10s %14s %12s %12s\n", "detector", "patterns", "events", "false/hour", "x real time", "% of a core");
    for (const std::size_t n : options.patternCounts) {
      const std::size_t count = std::min(n, sounds.size());
      const Heard slope = hearSlope(enrolled, count, others);
      const Heard spectral = hearSpectral(enrolled, count, others, options.sensitivity);
      for (const auto& [name, h] : {std::pair{"slope", &slope}, std::pair{"spectral", &spectral}}) {
        const double audio = hours * 3600.0;
        // A detector that accepted none of the patterns heard nothing and took no time.
        const std::string speed = h->seconds > 0.0 ? std::to_string(std::lround(audio / h->seconds)) : "-";
        std::printf("%-9s %8zu %10zu %14.2f %12s %12.3f", name, count, h->events.size(),
                    static_cast<double>(h->events.size()) / hours, speed.c_str(), 100.0 * h->seconds / audio);
        if (options.verbose) {
          std::map<int, int> byPattern;
          for (const auto& e : h->events) ++byPattern[e.pattern];
          for (const auto& [pattern, n] : byPattern) std::printf(" %d:%d", pattern, n);
        }
        std::printf("\n");
        // With the most patterns, what each false alarm heard: the slot of its peak and what the slot holds.
        if (options.verbose && count == most) {
          for (const auto& e : h->events) {
            const auto slot = static_cast<std::size_t>(static_cast<double>(e.peakSample) / rate / slotSeconds);
            std::printf("    %s pattern %u at %.1f s (%.0f %%), slot %zu at %.1f s:%s\n", name, e.pattern,
                        detector::sampleSeconds(e.peakSample), 100.0 * e.peakScore, slot,
                        detector::sampleSeconds(e.peakSample) - static_cast<double>(slot) * slotSeconds,
                        slot < contents.size() ? contents[slot].c_str() : "");
          }
        }
      }
      std::fflush(stdout);
    }
  }
  return 0;
}

}  // namespace
}  // namespace hearing

int main(int argc, char** argv) { return hearing::run(hearing::parse(argc, argv)); }
