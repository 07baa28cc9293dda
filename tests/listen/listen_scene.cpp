/*
 * Sets up what a listener run needs and reads back what it leaves. The constructor writes the
 * pattern files from sample arrays that the scene keeps, and the recordings are mixed from the
 * same arrays, so a burst in the audio is the very sound its pattern file holds. A run is then
 * started on that directory, and its journal or output is cut into event lines by the two free
 * functions.
 */
#include "listen/listen_scene.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

namespace listening::testing {

namespace {

scan::testing::PatternSamples chimeSamples() {
  const scan::testing::Samples floor = scan::testing::noise(matching::patternSamples, 13, 4000);
  scan::testing::PatternSamples samples{};
  const double notes[] = {523.3, 659.3, 784.0, 1046.5};
  for (std::size_t n = 0; n < samples.size(); ++n) {
    double v = floor[n];
    for (int i = 0; i < 4; ++i) {
      // Note i starts 0.4 * i seconds in and sounds for 1.2 s, so up to three notes overlap.
      // Samples before its start or after its end are skipped.
      const double t = static_cast<double>(n) / 6144.0 - 0.4 * i;
      if (t < 0 || t > 1.2) continue;
      // A 3 ms linear attack, then a decay to 1/e every 0.4 s: 0.4 s into a note its amplitude is
      // about 9000 * 0.37 = 3300.
      const double envelope = std::min(1.0, t / 0.003) * std::exp(-t / 0.4);
      v += 9000.0 * envelope * (std::sin(2 * M_PI * notes[i] * t) + 0.3 * std::sin(4 * M_PI * notes[i] * t));
    }
    samples[n] = static_cast<int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
  }
  return samples;
}

}  // namespace

ListenScene::ListenScene(bool chime)
    : doorbell_(scan::testing::noiseBurst(11)), smoke_(scan::testing::noiseBurst(12)), chime_(chimeSamples()) {
  scan::testing::writePatternFile(path(), 3, doorbell_, "Doorbell");
  scan::testing::writePatternFile(path(), 5, scan::testing::PatternSamples{}, "Silence");
  scan::testing::writePatternFile(path(), 7, smoke_, "\x84\xeb\xac");  // "Дым"
  if (chime) scan::testing::writePatternFile(path(), 9, chime_, "Chime");
}

// Numbers other than 3 and 7 give the chime, also in a scene built without it, where no pattern
// file 9 exists.
const scan::testing::PatternSamples& ListenScene::burst(uint8_t pattern) const {
  return pattern == 3 ? doorbell_ : pattern == 7 ? smoke_ : chime_;
}

scan::testing::Samples ListenScene::samples(uint32_t blocks, const std::vector<Burst>& bursts) const {
  std::vector<std::pair<const scan::testing::PatternSamples*, std::size_t>> placed;
  // The pointers lead into the scene's own arrays, not to copies, because burst() returns a
  // reference.
  for (const Burst& b : bursts) placed.emplace_back(&burst(b.pattern), scan::testing::burstStartForBlock(b.endBlock));
  return scan::testing::inputWithBursts(blocks, 5, placed);
}

std::string ListenScene::recording(const std::string& name, uint32_t blocks, const std::vector<Burst>& bursts) const {
  const std::string path = file(name);
  scan::testing::writeInput(path, samples(blocks, bursts));
  return path;
}

std::unique_ptr<BackgroundProcess> ListenScene::start(std::vector<std::string> arguments,
                                                      std::vector<std::pair<std::string, std::string>> environment,
                                                      std::string input) const {
  // Each start names the same journal file, so runs of one scene share it.
  std::vector<std::string> argv{ORVANNE_LISTEN_PROGRAM, "--patterns=" + patterns(), "--journal=" + file("journal.jsonl")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return std::make_unique<BackgroundProcess>(std::move(argv), path(), std::move(environment), std::move(input));
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> eventLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // The id has to be the first key, with no blank before or after the brace. An unfinished last
    // line counts too if it begins this way, which matters when the text is read during a run.
    if (line.rfind("{\"id\":", 0) == 0) lines.push_back(line);
  }
  return lines;
}

}  // namespace listening::testing
