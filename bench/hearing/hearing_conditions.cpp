/*
 * Lists the benchmark's conditions, applies one of them to a sound, and makes noise of unit RMS. A
 * copy of the sound goes through speed, high-pass, equaliser and reverberation, each skipped at
 * its neutral setting, and then through the gain. The filters work in place, while the speed and
 * reverberation steps return a buffer of another length. The noise ratio, noise kind and overlay
 * are only recorded in the list here; transformed() does not read them.
 */
#include "hearing/hearing_conditions.hpp"

#include <cmath>
#include <numbers>

namespace hearing {

namespace {

constexpr double pi = std::numbers::pi;

// Second-order filter with its coefficients already divided by a0, which is why a0 is not stored.
// The history lives in run(), so each call starts from silence and one filter can serve several
// sounds.
struct Biquad {
  double b0, b1, b2, a1, a2;
  void run(Samples& s) const {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (float& v : s) {
      const double x = v;
      const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = x;
      y2 = y1;
      y1 = y;
      v = static_cast<float>(y);
    }
  }
};

// The audio equaliser cookbook's high-pass and peaking filters.
Biquad highPass(double f, double q) {
  const double w = 2 * pi * f / rate;
  const double alpha = std::sin(w) / (2 * q);
  const double a0 = 1 + alpha;
  return {(1 + std::cos(w)) / 2 / a0, -(1 + std::cos(w)) / a0, (1 + std::cos(w)) / 2 / a0, -2 * std::cos(w) / a0,
          (1 - alpha) / a0};
}
Biquad peaking(double f, double q, double gainDb) {
  // The exponent has 40, not 20, because the gain at the centre frequency is a squared: 8 dB gives
  // a = 1.585 and a peak of 2.51 times.
  const double a = std::pow(10.0, gainDb / 40.0);
  const double w = 2 * pi * f / rate;
  const double alpha = std::sin(w) / (2 * q);
  const double a0 = 1 + alpha / a;
  return {(1 + alpha * a) / a0, -2 * std::cos(w) / a0, (1 - alpha * a) / a0, -2 * std::cos(w) / a0,
          (1 - alpha / a) / a0};
}

Samples reverberated(const Samples& s, double rt60) {
  // The fixed seed gives the same room on every call, so results can be compared between sounds
  // and runs.
  std::mt19937 random(99);
  std::normal_distribution<double> noise(0.0, 1.0);
  const auto length = static_cast<std::size_t>(rt60 * rate);
  std::vector<double> response(length);
  double energy = 0.0;
  for (std::size_t n = 0; n < length; ++n) {
    // The amplitude falls by 10^-3, which is 60 dB, over the whole length; that is what RT60
    // means.
    response[n] = noise(random) * std::pow(10.0, -3.0 * static_cast<double>(n) / static_cast<double>(length));
    energy += response[n] * response[n];
  }
  // As much energy in the tail as in the direct sound: a living room a few metres from the source.
  for (double& r : response) r /= std::sqrt(energy);
  // The direct sound replaces the first noise value, so this must follow the scaling of the tail
  // or it would be scaled down too.
  response[0] = 1.0;
  Samples out(s.size() + length, 0.0f);
  for (std::size_t n = 0; n < s.size(); ++n) {
    // Each non-silent sample costs `length` multiplications, so skipping exact zeros saves much
    // time in padded sounds and changes nothing in the result.
    if (s[n] == 0.0f) continue;
    for (std::size_t k = 0; k < length; ++k) out[n + k] += static_cast<float>(s[n] * response[k]);
  }
  return out;
}

// Reads the sound at steps of `speed` with linear interpolation, so pitch and duration change
// together. At 1.02, output sample 10 lies at 10.2: 0.8 of sample 10 plus 0.2 of sample 11. Past
// the end the last sample is repeated; an empty sound gives no output, so size() - 1 is never
// reached.
Samples respeeded(const Samples& s, double speed) {
  Samples out(static_cast<std::size_t>(static_cast<double>(s.size()) / speed));
  for (std::size_t n = 0; n < out.size(); ++n) {
    const double at = static_cast<double>(n) * speed;
    const auto i = static_cast<std::size_t>(at);
    const double f = at - static_cast<double>(i);
    const float a = s[std::min(i, s.size() - 1)];
    const float b = s[std::min(i + 1, s.size() - 1)];
    out[n] = static_cast<float>(a + (b - a) * f);
  }
  return out;
}

}  // namespace

std::vector<Condition> conditions() {
  std::vector<Condition> list;
  // The returned pointer is good only until the next at(), since push_back may move the list; use
  // it within the same statement.
  const auto at = [&](std::string name, double snr) {
    Condition c;
    c.name = std::move(name);
    c.snrDb = snr;
    list.push_back(c);
    return &list.back();
  };
  at("quiet room, 44 dB", 44);
  at("noise 34 dB", 34);
  at("noise 24 dB", 24);
  at("noise 14 dB", 14);
  at("pink noise 14 dB", 14)->pinkNoise = true;
  at("noise 8 dB", 8);
  at("-6 dB, 24 dB", 24)->gainDb = -6;
  at("+6 dB, 24 dB", 24)->gainDb = 6;
  at("high-pass 300 Hz, 24 dB", 24)->highPassHz = 300;
  at("equaliser, 24 dB", 24)->equaliser = true;
  at("reverberation, 24 dB", 24)->reverbSeconds = 0.6;
  at("reverberation, 14 dB", 14)->reverbSeconds = 0.6;
  at("2 % faster, 24 dB", 24)->speed = 1.02;
  at("2 % slower, 24 dB", 24)->speed = 0.98;
  at("speech over it, 34 dB", 34)->overlay = Overlay::speech;
  at("music under it, 34 dB", 34)->overlay = Overlay::music;
  return list;
}

Samples transformed(const Samples& sound, const Condition& c) {
  Samples s = sound;
  // The speed change comes before the filters so that their frequencies hold as given. The other
  // way round, a 300 Hz corner would end up at 306 Hz at speed 1.02.
  if (c.speed != 1.0) s = respeeded(s, c.speed);
  if (c.highPassHz > 0.0) highPass(c.highPassHz, 0.707).run(s);
  if (c.equaliser) {
    peaking(700, 1.0, 8.0).run(s);
    peaking(1800, 1.0, -8.0).run(s);
    peaking(2600, 2.0, 6.0).run(s);
  }
  if (c.reverbSeconds > 0.0) s = reverberated(s, c.reverbSeconds);
  const auto gain = static_cast<float>(std::pow(10.0, c.gainDb / 20.0));
  for (float& v : s) v *= gain;
  return s;
}

Samples noise(std::mt19937& random, std::size_t count, bool pink) {
  std::normal_distribution<double> white(0.0, 1.0);
  Samples s(count);
  // Pink by the sum of three first-order sections (a common approximation, within 0.5 dB above 50 Hz).
  double b0 = 0, b1 = 0, b2 = 0;
  double sum = 0.0;
  for (float& v : s) {
    const double w = white(random);
    if (pink) {
      b0 = 0.99765 * b0 + w * 0.0990460;
      b1 = 0.96300 * b1 + w * 0.2965164;
      b2 = 0.57000 * b2 + w * 1.0526913;
      v = static_cast<float>(b0 + b1 + b2 + w * 0.1848);
    } else {
      v = static_cast<float>(w);
    }
    sum += static_cast<double>(v) * v;
  }
  // Dividing by the measured RMS gives both kinds of noise the same level whatever their filter
  // gains. The max avoids 0 / 0 when count is zero.
  const double rms = std::sqrt(sum / static_cast<double>(std::max<std::size_t>(count, 1)));
  for (float& v : s) v = static_cast<float>(v / rms);
  return s;
}

}  // namespace hearing
