#include "listen/listen_scene.hpp"

#include <fstream>
#include <iterator>
#include <sstream>

namespace listening::testing {

ListenScene::ListenScene() : doorbell_(scan::testing::noiseBurst(11)), smoke_(scan::testing::noiseBurst(12)) {
  scan::testing::writePatternFile(path(), 3, doorbell_, "Doorbell");
  scan::testing::writePatternFile(path(), 5, scan::testing::PatternSamples{}, "Silence");
  scan::testing::writePatternFile(path(), 7, smoke_, "\x84\xeb\xac");  // "Дым"
}

const scan::testing::PatternSamples& ListenScene::burst(uint8_t pattern) const {
  return pattern == 3 ? doorbell_ : smoke_;
}

scan::testing::Samples ListenScene::samples(uint32_t blocks, const std::vector<Burst>& bursts) const {
  std::vector<std::pair<const scan::testing::PatternSamples*, std::size_t>> placed;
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
    if (line.rfind("{\"id\":", 0) == 0) lines.push_back(line);
  }
  return lines;
}

}  // namespace listening::testing
