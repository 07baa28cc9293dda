// The golden run of comparison mode: fixed pattern files, a fixed input and a fixed key script on the virtual
// clock. Its listing.lst, its two check files and the screenshot taken in comparison mode must equal the
// expected files kept in golden/, byte for byte; only the two panel cells that follow the host's speed are
// left out of the picture's comparison (the live performance figure, and Vert.sinc, which start-up's
// measured performance decides).
//
// ORVANNE_UPDATE_GOLDEN=1 writes the files of the run into golden/ instead (after a deliberate change).

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/support/program_files.hpp"
#include "e2e/support/run_child.hpp"
#include "platform/host/sound_file.hpp"
#include "storage/wav_layout.hpp"

namespace {

using e2e::noise;
using e2e::patternFile;

constexpr uint32_t rate = 6144;

// Named by the build, not by __FILE__: a compiler cache that hashes paths relative to the clone makes __FILE__
// relative to the build directory, not to the test's working directory.
std::filesystem::path goldenDirectory() { return ORVANNE_GOLDEN_DIRECTORY; }

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The 37164 bytes of a pattern file: the sound, a fixed creation stamp and the remark (CP866).
// Screen cells whose pixels depend on the host's speed: the performance figure (row 11 of the panel from
// column 22: four characters, five on a host that needs less than a hundredth of a block period) and the
// Vert.sinc switch (row 13, columns 24..26). The panel's text row r is screen line
// 337 + 10r; the file stores line y as row 479 - y, two pixels a byte.
bool speedDependent(size_t offset) {
  if (offset < 118) return false;
  const size_t line = 479 - (offset - 118) / 320;
  const size_t x = (offset - 118) % 320 * 2;
  const auto inCells = [&](size_t row, size_t first, size_t count) {
    return line >= 337 + 10 * row && line < 347 + 10 * row && x >= 8 * first && x < 8 * (first + count);
  };
  return inCells(11, 22, 5) || inCells(13, 24, 3);
}

TEST(ComparisonGolden, TheRunsFilesAreTheExpectedOnes) {
  e2e::ScratchDirectory scratch{"orvanne-golden"};
  e2e::ScratchDirectory inputs{"orvanne-golden-inputs"};
  const std::vector<int16_t> doorBell = noise(101, 3.0);
  const std::vector<int16_t> kettle = noise(102, 3.0);
  scratch.write("patterns/patt001.wav", patternFile(doorBell, "Door bell", "10:00  20 Nov 2001"));
  scratch.write("patterns/patt002.wav", patternFile(kettle, "Kettle, kitchen", "10:00  20 Nov 2001"));
  // "Телефон" in CP866.
  scratch.write("patterns/patt003.wav",
                patternFile(noise(103, 3.0), "\x92\xA5\xAB\xA5\xE4\xAE\xAD", "10:00  20 Nov 2001"));

  std::vector<int16_t> input;
  for (const auto& part : {noise(110, 5.0), doorBell, noise(111, 4.0), kettle, noise(112, 4.0)}) {
    input.insert(input.end(), part.begin(), part.end());
  }
  const std::string sound = inputs.file("input.wav").string();
  ASSERT_EQ(platform::writeSoundFile(sound, platform::SoundFileType::wavPcm16, rate, 1, input), "");
  // Keys halfway between two blocks: threshold down once, the output volume up, the screenshot with both
  // coincidences on the screen, Esc back to the manager, and the end of the run.
  const std::string keys =
      "9.02 key Down\n"
      "11.02 key ]\n"
      "16.02 key F6\n"
      "17.02 key Esc\n"
      "18 quit\n";

  e2e::ChildOptions options;
  options.arguments = {"--headless",
                       "--clock=virtual",
                       "--start-time=2001-11-20T10:12:13",
                       "--keys=" + inputs.write("keys.txt", keys).string(),
                       "--line-in=file:" + sound,
                       "/i",
                       "/c"};
  options.workingDirectory = scratch.path();
  options.timeout = std::chrono::milliseconds(120000);
  const e2e::ChildRun run = e2e::runChild(ORVANNE_BINARY, options);
  ASSERT_TRUE(run.started) << run.err;
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;

  const std::vector<std::string> files{"listing.lst", "checks/check001/11201012.wav", "checks/check002/11201012.wav",
                                       "orvanne.bmp"};
  if (const char* update = std::getenv("ORVANNE_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
    for (const std::string& name : files) {
      const std::filesystem::path target = goldenDirectory() / name;
      std::filesystem::create_directories(target.parent_path());
      std::filesystem::copy_file(scratch.file(name), target, std::filesystem::copy_options::overwrite_existing);
    }
    GTEST_SKIP() << "golden files written to " << goldenDirectory();
  }
  EXPECT_FALSE(std::filesystem::exists(scratch.file("checks/check003/11201012.wav")));
  for (const std::string& name : files) {
    const std::string expected = readFile(goldenDirectory() / name);
    const std::string actual = scratch.read(name);
    ASSERT_EQ(actual.size(), expected.size()) << name;
    size_t differing = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
      if (actual[i] != expected[i] && !(name == "orvanne.bmp" && speedDependent(i))) ++differing;
    }
    EXPECT_EQ(differing, 0u) << name;
  }
}

}  // namespace
