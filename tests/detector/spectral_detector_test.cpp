#include "detector/spectral_detector.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace detector {
namespace {

constexpr double pi = std::numbers::pi;
constexpr double rate = 6144.0;

using Sound = std::vector<double>;

void addNote(Sound& s, double at, double seconds, double frequency, double amplitude, double decay) {
  const auto first = static_cast<std::size_t>(at * rate);
  const auto count = static_cast<std::size_t>(seconds * rate);
  if (s.size() < first + count) s.resize(first + count, 0.0);
  for (std::size_t n = 0; n < count; ++n) {
    const double t = static_cast<double>(n) / rate;
    const double envelope = std::min({1.0, t / 0.003, (seconds - t) / 0.005}) * (decay > 0 ? std::exp(-t / decay) : 1.0);
    s[first + n] += amplitude * envelope * (std::sin(2 * pi * frequency * t) + 0.3 * std::sin(4 * pi * frequency * t));
  }
}

Sound chime() {
  Sound s;
  const double notes[] = {523.3, 659.3, 784.0, 1046.5};
  for (int i = 0; i < 4; ++i) addNote(s, i * 0.4, 1.2, notes[i], 0.3, 0.4);
  return s;
}

// Four notes 0.4 s apart, each with a partial at 2.76 times its pitch that fades faster than the note.
Sound chimeFading(double decay) {
  const double notes[] = {523.3, 659.3, 784.0, 1046.5};
  Sound s(static_cast<std::size_t>((3 * 0.4 + 1.4) * rate), 0.0);
  for (int i = 0; i < 4; ++i) {
    const auto first = static_cast<std::size_t>(i * 0.4 * rate);
    for (std::size_t n = 0; n < static_cast<std::size_t>(1.4 * rate); ++n) {
      const double t = static_cast<double>(n) / rate;
      const double partial = decay > 0 ? 0.3 * std::exp(-t / 0.15) : 0.3;
      const double envelope = decay > 0 ? std::min(1.0, t / 0.002) * std::exp(-t / decay) : std::min({1.0, t / 0.01, (1.4 - t) / 0.01});
      s[first + n] += 0.25 * envelope * (std::sin(2 * pi * notes[i] * t) + partial * std::sin(2 * pi * notes[i] * 2.76 * t));
    }
  }
  return s;
}

Sound beep() {
  Sound s;
  addNote(s, 0.0, 0.3, 1000.0, 0.4, 0.0);
  return s;
}

// Speech-like babble: a voice's harmonics on a pitch wandering `swing` Hz about `pitch`, syllables four times a
// second, formants moving.
Sound babble(double seconds, double rms, uint32_t seed, double pitch = 120.0, double swing = 40.0) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Sound s(static_cast<std::size_t>(seconds * rate));
  double phase = 0.0, formant = 500.0, target = 500.0;
  for (std::size_t n = 0; n < s.size(); ++n) {
    const double t = static_cast<double>(n) / rate;
    if (n % 1536 == 0) target = 300.0 + 1800.0 * unit(random);
    formant += (target - formant) * 0.002;
    phase += 2 * pi * (pitch + swing * std::sin(2 * pi * 0.7 * t)) / rate;
    double v = 0.0;
    for (int k = 1; k * pitch < 2900.0; ++k) {
      const double f = k * pitch;
      v += std::exp(-std::pow((f - formant) / 300.0, 2)) * std::sin(k * phase) + 0.2 / k * std::sin(k * phase);
    }
    s[n] = v * std::max(0.0, std::sin(2 * pi * 4.0 * t));
  }
  double sum = 0.0;
  for (const double v : s) sum += v * v;
  const double scale = rms / std::sqrt(sum / static_cast<double>(s.size()));
  for (double& v : s) v *= scale;
  return s;
}

std::vector<int16_t> pcm(const Sound& s) {
  std::vector<int16_t> out(s.size());
  for (std::size_t n = 0; n < s.size(); ++n) out[n] = static_cast<int16_t>(std::lround(std::clamp(s[n] * 32767.0, -32768.0, 32767.0)));
  return out;
}

// A room's noise at an RMS level, from a seed.
Sound room(double seconds, double rms, uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, rms);
  Sound s(static_cast<std::size_t>(seconds * rate));
  for (double& v : s) v = noise(random);
  return s;
}

void mixIn(Sound& into, const Sound& sound, double at) {
  const auto first = static_cast<std::size_t>(at * rate);
  for (std::size_t n = 0; n < sound.size() && first + n < into.size(); ++n) into[first + n] += sound[n];
}

// A pattern as the program records it: 3.0 s of a quiet room with the sound from 0.3 s on.
SpectralPattern patternOf(uint8_t number, const Sound& sound) {
  Sound recording = room(3.0, 0.001, 1);
  mixIn(recording, sound, 0.3);
  return enrolPattern(number, pcm(recording));
}

std::vector<DetectionEvent> hear(std::vector<SpectralPattern> patterns, const Sound& input) {
  SpectralDetector ear(std::move(patterns));
  const std::vector<int16_t> samples = pcm(input);
  std::vector<DetectionEvent> events;
  for (std::size_t at = 0; at < samples.size(); at += 256) {
    const auto closed = ear.feed(std::span(samples).subspan(at, std::min<std::size_t>(256, samples.size() - at)));
    events.insert(events.end(), closed.begin(), closed.end());
  }
  const auto rest = ear.flush();
  events.insert(events.end(), rest.begin(), rest.end());
  return events;
}

TEST(SpectralThreshold, APatternDoesNotHearItsOwnDecoysAndSensitivityMovesIt) {
  for (const Sound& sound : {beep(), chime()}) {
    const SpectralPattern p = patternOf(1, sound);
    EXPECT_GE(p.derived.threshold, p.derived.decoyScore + decoyClearance);
    EXPECT_GE(p.derived.threshold, lowestThreshold);
    EXPECT_LE(p.derived.threshold, highestThreshold);
    // Played to the detector, the decoys it was derived from make no event.
    SpectralDetector ear({p});
    EXPECT_TRUE(ear.feed(decoysOf(p.spectralTemplate)).empty());
    EXPECT_TRUE(ear.flush().empty());
    EXPECT_DOUBLE_EQ(thresholdAt(p.derived, defaultSensitivity), p.derived.threshold);
    EXPECT_NEAR(thresholdAt(p.derived, 10), p.derived.threshold - 5 * sensitivityStep, 1e-12);
    EXPECT_NEAR(thresholdAt(p.derived, 0), std::min(0.99, p.derived.threshold + 5 * sensitivityStep), 1e-12);
    EXPECT_DOUBLE_EQ(thresholdAt(p.derived, 99), thresholdAt(p.derived, 10));
    EXPECT_DOUBLE_EQ(thresholdAt(p.derived, -3), thresholdAt(p.derived, 0));
  }
  // A lone beep is matched well by a beep of its pitch, one of its own decoys, and its threshold is raised for it.
  const SpectralPattern lone = patternOf(1, beep());
  EXPECT_GT(lone.derived.decoyScore, 0.6);
  EXPECT_GT(lone.derived.threshold, lowestThreshold + 0.1);
}

TEST(SpectralThreshold, DecoysSoundAtThePatternsOwnPitch) {
  // 986 Hz: bin 82 of its band's 81 .. 88, whose centre lies at bin 84.4. Its decoy beeps are at bin 82.
  Sound sound;
  addNote(sound, 0.0, 0.5, 986.0, 0.4, 0.0);
  const SpectralPattern p = patternOf(1, sound);
  std::set<std::size_t> peaks;  // the loudest bin of every loud frame
  for (const SpectralFrame& f : spectraOf(decoysOf(p.spectralTemplate))) {
    const auto at = std::max_element(f.bins.begin(), f.bins.end());
    if (*at > -30.0f) peaks.insert(static_cast<std::size_t>(at - f.bins.begin()));
  }
  EXPECT_TRUE(peaks.contains(82));
  EXPECT_FALSE(peaks.contains(84));
}

TEST(SpectralTemplate, TheLinesCountAsFarAsTheyHoldInThePatternItself) {
  // A chime's partials hold wherever the frames fall: their full share. A burst of hiss has only chance peaks,
  // few of which last into a window of their own: little or nothing to lean on.
  EXPECT_DOUBLE_EQ(patternOf(1, chime()).spectralTemplate.fineShare, lineShare);
  EXPECT_LT(patternOf(3, room(1.0, 0.2, 4)).spectralTemplate.fineShare, lineShare / 4);
  EXPECT_EQ(patternOf(4, Sound(6144, 0.0)).spectralTemplate.fineShare, 0.0);
}

TEST(SpectralThreshold, APatternWhoseLinesABeepOfItsPitchHoldsIsHeardOnItsBandsAlone) {
  // A kitchen timer's bell struck 16 times a second: its lines last, but a steady beep of its pitch, one of its
  // decoys, holds them as well as the bell does, so with their share its threshold would rise toward the ceiling.
  Sound timer(static_cast<std::size_t>(1.6 * rate), 0.0);
  for (std::size_t n = 0; n < timer.size(); ++n) {
    const double t = static_cast<double>(n) / rate;
    const double struck = std::fmod(t, 1.0 / 16.0);
    timer[n] = 0.4 * std::exp(-struck / 0.02) * std::min(1.0, struck / 0.001) * std::sin(2 * pi * 2350.0 * t);
  }
  Sound recording = room(3.0, 0.001, 1);
  mixIn(recording, timer, 0.3);
  const std::vector<int16_t> samples = pcm(recording);
  const SpectralTemplate withLines = makeTemplate(samples);
  ASSERT_GT(withLines.fineShare, 0.0);
  const SpectralPattern p = enrolPattern(1, samples);
  EXPECT_EQ(p.spectralTemplate.fineShare, 0.0);
  EXPECT_GT(deriveThreshold(withLines).threshold, p.derived.threshold + linesMayRaiseThreshold);
  EXPECT_EQ(p.derived.threshold, deriveThreshold(p.spectralTemplate).threshold);
  // A chime's lines tell it from its decoys: it keeps them.
  const SpectralPattern chimed = patternOf(2, chime());
  EXPECT_DOUBLE_EQ(chimed.spectralTemplate.fineShare, lineShare);
  // On its bands the timer is still found in noise, once.
  Sound input = room(12.0, 0.02, 5);
  mixIn(input, timer, 4.0);
  const std::vector<DetectionEvent> events = hear({p}, input);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_NEAR(sampleSeconds(events[0].peakSample), 4.0 - 0.3 + 3.0, 0.3);
}

TEST(SpectralThreshold, APairOfTonesAtOnceIsNotHeardInAChordNearItsPitches) {
  // A line's ring: 400 and 450 Hz together, on and off. Any one beep of its pitches holds half of its lines, so
  // against single beeps alone its threshold falls to the floor, and two notes of a tune near both pitches,
  // held, pass it.
  const auto pair = [](double seconds, double low, double high) {
    Sound s(static_cast<std::size_t>(seconds * rate), 0.0);
    for (std::size_t n = 0; n < s.size(); ++n) {
      const double t = static_cast<double>(n) / rate;
      const double envelope = std::min({1.0, t / 0.01, (seconds - t) / 0.01});
      s[n] = 0.2 * envelope * (std::sin(2 * pi * low * t) + std::sin(2 * pi * high * t));
    }
    return s;
  };
  Sound ring(static_cast<std::size_t>(2.4 * rate), 0.0);
  for (const double at : {0.0, 0.6, 2.0}) mixIn(ring, pair(0.4, 400.0, 450.0), at);
  Sound input = room(30.0, 0.003, 6);
  mixIn(input, pair(2.5, 380.0, 430.0), 3.0);
  mixIn(input, ring, 20.0);
  const std::vector<DetectionEvent> events = hear({patternOf(1, ring)}, input);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_NEAR(sampleSeconds(events[0].peakSample), 20.0 - 0.3 + 3.0, 0.3);
}

TEST(SpectralThreshold, APatternItsOwnBeepsReachIsNotHeardWhereAnotherLineOutsoundsItsOwn) {
  // A high ding of one pure partial: a ding of its pitch is its own decoy and scores as well as it does, so its
  // threshold sits under its decoys. A ding an octave lower, whose overtone is that very partial, is another
  // sound; the ding itself, alone or under a quiet tune, is found.
  const auto ding = [](double frequency, double overtone, double amplitude) {
    Sound s(static_cast<std::size_t>(1.5 * rate), 0.0);
    for (std::size_t n = 0; n < s.size(); ++n) {
      const double t = static_cast<double>(n) / rate;
      const double envelope = amplitude * std::min(1.0, t / 0.003) * std::exp(-t / 0.4);
      s[n] = envelope * (std::sin(2 * pi * frequency * t) + overtone * std::sin(4 * pi * frequency * t));
    }
    return s;
  };
  const SpectralPattern high = patternOf(1, ding(2640.0, 0.0, 0.4));
  ASSERT_TRUE(high.spectralTemplate.foreignLinesVeto);
  EXPECT_GE(high.derived.decoyScore, high.derived.threshold);
  EXPECT_FALSE(patternOf(2, chime()).spectralTemplate.foreignLinesVeto);
  Sound quietTune;
  for (int i = 0; i < 6; ++i) addNote(quietTune, i * 0.5, 0.45, i % 2 == 0 ? 440.0 : 554.4, 0.02, 0.0);
  Sound input = room(48.0, 0.002, 13);
  mixIn(input, ding(1320.0, 0.25, 0.7), 3.0);
  mixIn(input, ding(2640.0, 0.0, 0.4), 16.0);
  mixIn(input, quietTune, 31.5);
  mixIn(input, ding(2640.0, 0.0, 0.4), 32.0);
  const std::vector<DetectionEvent> events = hear({high}, input);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_NEAR(sampleSeconds(events[0].peakSample), 16.0 - 0.3 + 3.0, 0.3);
  EXPECT_NEAR(sampleSeconds(events[1].peakSample), 32.0 - 0.3 + 3.0, 0.3);
}

TEST(SpectralThreshold, APatternOfSilenceHearsNothing) {
  const SpectralPattern silent = enrolPattern(4, std::vector<int16_t>(18432, 0));
  EXPECT_TRUE(silent.spectralTemplate.cells.empty());
  EXPECT_EQ(silent.derived.decoyScore, 0.0);
  EXPECT_EQ(silent.derived.threshold, lowestThreshold);
  Sound input = room(12.0, 0.01, 3);
  mixIn(input, chime(), 4.0);
  EXPECT_TRUE(hear({silent}, input).empty());
}

TEST(SpectralDetector, FindsTheSoundOnceInNoiseAndSaysWhen) {
  // White noise 14 dB under the chime's loudest second; the chime starts at 6.0 s.
  const Sound sound = chime();
  Sound input = room(20.0, 0.3 / std::sqrt(2.0) / 5.0, 7);
  mixIn(input, sound, 6.0);
  const std::vector<DetectionEvent> events = hear({patternOf(3, sound)}, input);
  ASSERT_EQ(events.size(), 1u);
  const DetectionEvent& e = events[0];
  EXPECT_EQ(e.pattern, 3);
  EXPECT_EQ(e.detector, "spectral");
  // Aligned, the pattern's window starts 0.3 s before the sound and ends 3.0 s after that.
  EXPECT_NEAR(sampleSeconds(e.peakSample), 6.0 - 0.3 + 3.0, 0.2);
  EXPECT_LE(e.startSample, e.peakSample - 18432 + 1024);
  EXPECT_GE(e.startSample, e.peakSample - 18432 - 1024);
  EXPECT_GE(e.endSample, e.peakSample);
  EXPECT_GE(e.peakScore, e.threshold);
  EXPECT_EQ(e.threshold, thresholdAt(patternOf(3, sound).derived, defaultSensitivity));
}

TEST(SpectralDetector, MergesARepeatAndSeparatesALaterOne) {
  const Sound sound = chime();
  Sound input = room(40.0, 0.005, 8);
  mixIn(input, sound, 3.0);
  mixIn(input, sound, 8.0);   // 5 s later: the same event
  mixIn(input, sound, 25.0);  // well after: an event of its own
  const std::vector<DetectionEvent> events = hear({patternOf(5, sound)}, input);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].detections, 2u);
  EXPECT_LT(sampleSeconds(events[0].startSample), 3.0);
  EXPECT_GT(sampleSeconds(events[0].endSample), 8.0 + 2.0);
  EXPECT_EQ(events[1].detections, 1u);
  EXPECT_NEAR(sampleSeconds(events[1].peakSample), 25.0 + 2.7, 0.2);
}

TEST(SpectralDetector, HearsNoOtherSoundAndNoTalk) {
  Sound input = room(40.0, 0.003, 9);
  Sound other;
  const double notes[] = {880.0, 698.5, 587.3};  // another tune, falling
  for (int i = 0; i < 3; ++i) addNote(other, i * 0.5, 1.0, notes[i], 0.3, 0.3);
  mixIn(input, other, 3.0);
  mixIn(input, babble(20.0, 0.25, 10), 15.0);  // talk at -12 dBFS
  EXPECT_TRUE(hear({patternOf(6, chime())}, input).empty());
}

TEST(SpectralDetector, ASoundTwoPatternsAlikeHearGivesOneEventAndTwoSoundsAtOnceTwo) {
  // Two chimes that differ in their last note are each heard on the other's sound; a low ring is like neither.
  const auto chimeOf = [](double last) {
    Sound s;
    const double notes[] = {523.3, 659.3, 784.0, last};
    for (int i = 0; i < 4; ++i) addNote(s, i * 0.4, 1.2, notes[i], 0.3, 0.4);
    return s;
  };
  Sound ring;
  for (int i = 0; i < 4; ++i) {
    addNote(ring, i * 0.6, 0.3, 300.0, 0.2, 0.0);
    addNote(ring, i * 0.6, 0.3, 375.0, 0.2, 0.0);
  }
  const std::vector<SpectralPattern> patterns = {patternOf(1, chimeOf(1046.5)), patternOf(2, chimeOf(987.8)),
                                                 patternOf(3, ring)};
  Sound input = room(50.0, 0.003, 14);
  mixIn(input, chimeOf(1046.5), 3.0);
  mixIn(input, chimeOf(987.8), 18.0);
  mixIn(input, chimeOf(1046.5), 34.0);
  mixIn(input, ring, 34.5);
  std::vector<std::pair<int, double>> heard;
  for (const DetectionEvent& e : hear(patterns, input)) heard.emplace_back(e.pattern, sampleSeconds(e.peakSample));
  ASSERT_EQ(heard.size(), 4u);
  EXPECT_EQ(heard[0].first, 1);
  EXPECT_NEAR(heard[0].second, 3.0 - 0.3 + 3.0, 0.3);
  EXPECT_EQ(heard[1].first, 2);
  EXPECT_NEAR(heard[1].second, 18.0 - 0.3 + 3.0, 0.3);
  std::sort(heard.begin() + 2, heard.end());
  EXPECT_EQ(heard[2].first, 1);
  EXPECT_NEAR(heard[2].second, 34.0 - 0.3 + 3.0, 0.3);
  EXPECT_EQ(heard[3].first, 3);
  EXPECT_NEAR(heard[3].second, 34.5 - 0.3 + 3.0, 0.3);
}

// The scorer takes its patterns several at a time: a pattern's score, frame by frame, is exactly the one it gets
// scored alone, whichever patterns are beside it and in whichever order. The five are of many and of few loudest
// cells, so they are taken in another order than given.
TEST(SpectralScorer, APatternScoresTheSameAloneAndAmongOthers) {
  Sound ring, tune;
  for (int i = 0; i < 4; ++i) {
    addNote(ring, i * 0.6, 0.3, 300.0, 0.2, 0.0);
    addNote(ring, i * 0.6, 0.3, 375.0, 0.2, 0.0);
  }
  const double notes[] = {880.0, 698.5, 587.3};
  for (int i = 0; i < 3; ++i) addNote(tune, i * 0.5, 1.0, notes[i], 0.3, 0.3);
  Sound hum;
  addNote(hum, 0.0, 2.5, 180.0, 0.2, 0.0);
  const std::vector<SpectralPattern> patterns = {patternOf(1, beep()), patternOf(2, chime()), patternOf(3, ring),
                                                 patternOf(4, tune), patternOf(5, hum)};
  Sound input = room(16.0, 0.01, 15);
  mixIn(input, chime(), 0.5);
  mixIn(input, beep(), 4.0);
  mixIn(input, ring, 6.0);
  mixIn(input, tune, 10.0);
  mixIn(input, hum, 12.5);
  const std::vector<SpectralFrame> frames = spectraOf(pcm(input));
  const auto scoresOf = [&](const std::vector<std::size_t>& which) {
    std::vector<const SpectralTemplate*> templates;
    std::vector<double> thresholds;
    for (const std::size_t p : which) {
      templates.push_back(&patterns[p].spectralTemplate);
      thresholds.push_back(thresholdAt(patterns[p].derived, defaultSensitivity));
    }
    SpectralScorer scorer(templates, thresholds);
    std::vector<std::vector<double>> scores(frames.size(), std::vector<double>(which.size()));
    for (std::size_t f = 0; f < frames.size(); ++f) scorer.feed(frames[f], scores[f]);
    return scores;
  };
  const auto all = scoresOf({0, 1, 2, 3, 4});
  const auto reversed = scoresOf({4, 3, 2, 1, 0});
  for (std::size_t p = 0; p < patterns.size(); ++p) {
    SCOPED_TRACE("pattern " + std::to_string(p + 1));
    const auto alone = scoresOf({p});
    double best = 0.0;
    for (std::size_t f = 0; f < frames.size(); ++f) {
      ASSERT_EQ(all[f][p], alone[f][0]) << f;
      ASSERT_EQ(reversed[f][4 - p], alone[f][0]) << f;
      best = std::max(best, alone[f][0]);
    }
    EXPECT_GT(best, 0.8);  // each was heard on its own sound
  }
}

// A kettle's whistle, gliding up, over its breath: loud in every band for 2.6 s.
Sound kettle() {
  Sound s = room(2.6, 0.15, 30);
  for (std::size_t n = 0; n < s.size(); ++n) {
    const double t = static_cast<double>(n) / rate;
    s[n] = 0.4 * std::min(1.0, t / 0.05) * (std::sin(2 * pi * (1200 * t + 200 * t * t)) + s[n]);
  }
  return s;
}

// The best score of each pattern over the whole input.
std::vector<double> bestScores(std::vector<SpectralPattern> patterns, const Sound& input) {
  SpectralDetector ear(std::move(patterns));
  std::vector<double> best(ear.patterns().size(), 0.0);
  ear.observeFrames([&](int64_t, std::span<const double> scores) {
    for (std::size_t p = 0; p < scores.size(); ++p) best[p] = std::max(best[p], scores[p]);
  });
  ear.feed(pcm(input));
  ear.flush();
  return best;
}

TEST(SpectralDetector, ARecordingStoppingDeadIsHeardAsIfItsRoomWentOn) {
  // A ding with a long quiet tail, and a hiss in a room that stops dead: into the same room, into a room 20 dB
  // quieter, into exact zeros (tracks cut together). The ding fits the hiss's end no better after a splice than
  // where the room goes on: the floor fell within the window, or stood still over the zeros.
  Sound ding;
  addNote(ding, 0.0, 2.5, 1318.5, 0.3, 0.08);
  addNote(ding, 0.0, 2.5, 2637.0, 0.15, 0.04);
  const SpectralPattern bell = patternOf(1, ding);
  for (const double loudness : {0.2, 0.05}) {
    const auto stoppingInto = [&](double after) {
      Sound input = room(4.0, 0.003, 40);
      mixIn(input, room(3.0, loudness, 31), 1.0);
      const Sound rest = room(8.0, 0.003 * after, 41);
      input.insert(input.end(), rest.begin(), rest.end());
      return bestScores({bell}, input)[0];
    };
    const double roomGoesOn = stoppingInto(1.0);
    for (const double after : {0.1, 0.0}) {
      SCOPED_TRACE("hiss at " + std::to_string(loudness) + " into " + std::to_string(after));
      EXPECT_LT(stoppingInto(after), roomGoesOn + 0.1);
    }
  }
  // Once the window has left the stop behind, the quieter room is the floor: a soft ding in it, 8 s after the
  // louder room stopped, scores as it does in the quieter room alone.
  Sound soft;
  addNote(soft, 0.0, 2.5, 1318.5, 0.003, 0.08);
  addNote(soft, 0.0, 2.5, 2637.0, 0.0015, 0.04);
  Sound alone = room(20.0, 0.0003, 41);
  mixIn(alone, soft, 14.0);
  Sound afterStop = alone;
  const Sound louder = room(6.0, 0.003, 42);
  std::copy(louder.begin(), louder.end(), afterStop.begin());
  const double inQuietRoom = bestScores({bell}, alone)[0];
  EXPECT_GT(inQuietRoom, 0.5);
  EXPECT_NEAR(bestScores({bell}, afterStop)[0], inQuietRoom, 0.01);
}

TEST(SpectralDetector, FindsASoundAfterZerosAsInARoom) {
  // The kettle recorded as a pattern is, played again, at a file's start after 0.5 s of zeros, or after a room
  // and 3 s of zeros or of the last bit's dither, found as in a room: the floor starts at the recording's own
  // room, where it would otherwise hear that room, down from the gap, as sound in every band.
  Sound recording = room(3.0, 0.001, 1);
  mixIn(recording, kettle(), 0.3);
  const SpectralPattern pattern = patternOf(2, kettle());
  const auto after = [&](Sound before) {
    before.insert(before.end(), recording.begin(), recording.end());
    const Sound rest = room(4.0, 0.001, 50);
    before.insert(before.end(), rest.begin(), rest.end());
    return before;
  };
  const double inARoom = bestScores({pattern}, after(room(3.0, 0.001, 77)))[0];
  ASSERT_GE(inARoom, thresholdAt(pattern.derived, defaultSensitivity));
  Sound gap = room(2.0, 0.001, 78);
  gap.resize(gap.size() + 3 * 6144, 0.0);
  // A gap of the last bit's dither: -1, 0 or +1 at random.
  Sound dither = room(2.0, 0.001, 79);
  std::mt19937 random(80);
  std::uniform_int_distribution<int> lastBit(-1, 1);
  for (int n = 0; n < 3 * 6144; ++n) dither.push_back(lastBit(random) / 32767.0);
  for (const Sound& before : {Sound(3072, 0.0), gap, dither}) {
    SCOPED_TRACE(before.size());
    const Sound input = after(before);
    EXPECT_NEAR(bestScores({pattern}, input)[0], inARoom, 0.05);
    const std::vector<DetectionEvent> events = hear({pattern}, input);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NEAR(sampleSeconds(events[0].peakSample), static_cast<double>(before.size()) / rate + 3.0, 0.3);
  }
}

TEST(SpectralDetector, APatternRecordedOnZerosIsItsTwinsRival) {
  // The same ding made into a pattern from a file of exact zeros and recorded in a quiet room: either is heard on
  // the other's recording, played after a second of zeros as rivals are found, so the ding gives one event, not
  // one of each.
  Sound ding;
  addNote(ding, 0.0, 2.5, 1318.5, 0.3, 0.08);
  Sound onZeros(18432, 0.0);
  mixIn(onZeros, ding, 0.3);
  Sound input = room(12.0, 0.003, 60);
  mixIn(input, ding, 4.0);
  const std::vector<DetectionEvent> events = hear({enrolPattern(1, pcm(onZeros)), patternOf(2, ding)}, input);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_NEAR(sampleSeconds(events[0].peakSample), 4.0 - 0.3 + 3.0, 0.3);
}

TEST(SpectralDetector, FindsTheSoundUnderTalk) {
  const Sound sound = chime();
  Sound input = room(20.0, 0.003, 11);
  mixIn(input, babble(20.0, 0.125, 12), 0.0);  // talk at -18 dBFS all the time
  mixIn(input, sound, 8.0);
  const std::vector<DetectionEvent> events = hear({patternOf(7, sound)}, input);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_NEAR(sampleSeconds(events[0].peakSample), 8.0 - 0.3 + 3.0, 0.2);
}

TEST(SpectralDetector, FindsADingDongUnderLoudTalkButNotASteadyBeepOfItsPitch) {
  // Talk louder than the doorbell all the time: the voice fills the bell's bands outside its cells, but it
  // stands in no line there, while the bell's partials stand out of it. A steady beep at either of its notes,
  // under the same talk, holds some of its lines but stands in its bands where the bell is silent: not the bell.
  Sound dingDong;
  addNote(dingDong, 0.0, 1.5, 659.3, 0.25, 0.6);
  addNote(dingDong, 0.6, 1.5, 523.3, 0.25, 0.6);
  Sound input = room(48.0, 0.003, 14);
  mixIn(input, babble(48.0, 0.375, 22), 0.0);  // -8.5 dBFS
  mixIn(input, dingDong, 8.0);
  Sound steady;
  addNote(steady, 0.0, 2.5, 523.3, 0.25, 0.0);
  mixIn(input, steady, 22.0);
  Sound higher;
  addNote(higher, 0.0, 2.5, 659.3, 0.25, 0.0);
  mixIn(input, higher, 36.0);
  const std::vector<DetectionEvent> events = hear({patternOf(8, dingDong)}, input);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_NEAR(sampleSeconds(events[0].peakSample), 8.0 - 0.3 + 3.0, 0.3);
}

TEST(SpectralDetector, FindsAFadingChimeUnderLoudTalkButNotItsNotesHeld) {
  // A chime whose notes fade slowly: a beep of its pitch holds its lines as well as it does, so they have no share
  // in its score, and under talk at -6 dBFS its bands alone do not reach its threshold. Its lines still hold
  // under the voice and follow its course, fading as it fades. The same notes held by an organ, under the same
  // talk, hold its lines but not their fading: not the chime.
  const Sound chime = chimeFading(0.8);
  const SpectralPattern p = patternOf(9, chime);
  EXPECT_EQ(p.spectralTemplate.fineShare, 0.0);
  Sound input = room(36.0, 0.003, 14);
  mixIn(input, babble(36.0, 0.5, 22), 0.0);
  mixIn(input, chime, 8.0);
  mixIn(input, chimeFading(0.0), 22.0);
  const std::vector<DetectionEvent> events = hear({p}, input);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_NEAR(sampleSeconds(events[0].peakSample), 8.0 - 0.3 + 3.0, 0.3);
}

TEST(SpectralDetector, FindsAShortDingUnderAHeldVoiceButNotABeepOfItsPitch) {
  // A voice at -9 dBFS on a pitch held or barely moving: its low harmonics stand in lines in the ding's bands as
  // a tone's partial would, but they are the harmonics of one pitch, a voice's, and do not count against the
  // ding. A steady beep at the ding's first note, under the same voice, stands in its bands where the ding is
  // silent: not the ding.
  Sound ding;
  addNote(ding, 0.0, 0.5, 880.0, 0.3, 0.15);
  addNote(ding, 0.15, 0.5, 1318.5, 0.2, 0.15);
  const SpectralPattern p = patternOf(8, ding);
  Sound steady;
  addNote(steady, 0.0, 1.5, 880.0, 0.3, 0.0);
  for (const double swing : {0.0, 10.0}) {
    Sound input = room(30.0, 0.003, 14);
    mixIn(input, babble(30.0, 0.35, 22, 140.0, swing), 0.0);
    mixIn(input, ding, 8.0);
    mixIn(input, steady, 20.0);
    const std::vector<DetectionEvent> events = hear({p}, input);
    ASSERT_EQ(events.size(), 1u) << swing;
    EXPECT_NEAR(sampleSeconds(events[0].peakSample), 8.0 - 0.3 + 3.0, 0.3) << swing;
  }
}

// A long beep of one partial just under a band's upper edge, as a microwave's: its own beeps are its decoys, so
// its threshold sits at the ceiling. Played 2 % fast, the partial crosses into the next band, and 2 % slow it
// lies lower in its own; either is still the beep. A beep 5 % higher, or one of another length, is not.
TEST(SpectralDetector, FindsABeepOnABandEdgePlayedOffSpeedButNotOneOfAnotherPitch) {
  const auto tone = [](double frequency, double seconds) {
    Sound s(static_cast<std::size_t>(seconds * rate), 0.0);
    for (std::size_t n = 0; n < s.size(); ++n) {
      const double t = static_cast<double>(n) / rate;
      s[n] = 0.3 * std::min({1.0, t / 0.003, (seconds - t) / 0.005}) * std::sin(2 * pi * frequency * t);
    }
    return s;
  };
  const SpectralPattern beep = patternOf(1, tone(1150.0, 1.0));
  ASSERT_GE(beep.derived.decoyScore, beep.derived.threshold);
  // A player off speed: the pitch up and the length down by as much (or the other way round).
  Sound input = room(64.0, 0.3 / std::sqrt(2.0) / 16.0, 21);  // 24 dB under the beep
  mixIn(input, tone(1150.0 * 1.02, 1.0 / 1.02), 4.0);
  mixIn(input, tone(1150.0 * 0.98, 1.0 / 0.98), 16.0);
  mixIn(input, tone(1150.0 * 1.05, 1.0), 28.0);
  mixIn(input, tone(1150.0 * 0.95, 1.0), 40.0);
  mixIn(input, tone(1150.0, 1.0), 52.0);
  std::vector<double> heard;
  for (const DetectionEvent& e : hear({beep}, input)) heard.push_back(sampleSeconds(e.peakSample) + 0.3 - 3.0);
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_NEAR(heard[0], 4.0, 0.3);
  EXPECT_NEAR(heard[1], 16.0, 0.3);
  EXPECT_NEAR(heard[2], 52.0, 0.3);
}

}  // namespace
}  // namespace detector
