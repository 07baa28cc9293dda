#pragma once
// What the listener's whole runs share: a scratch directory with pattern files written by the program's own
// writer (noise bursts that the acceptance window takes), recordings with those bursts at known places, and the
// real orvanne-listen started in the directory.

#include <memory>
#include <string>
#include <vector>

#include "listen/support/background_process.hpp"
#include "scan/scan_fixtures.hpp"

namespace listening::testing {

struct Burst {
  uint8_t pattern = 0;
  uint32_t endBlock = 0;  // the block whose end the burst's end lies in
};

class ListenScene {
 public:
  // Patterns 3 ("Doorbell") and 7 ("Дым", smoke, in CP866), noise bursts, and a silent pattern 5 that is refused.
  // With `chime`, pattern 9 too: four struck notes over noise, a sound with a spectrum of its own (the noise
  // keeps its rising samples within the acceptance window, which a pattern file must meet for either detector).
  explicit ListenScene(bool chime = false);

  const std::filesystem::path& path() const { return scratch_.path(); }
  std::string file(const std::string& name) const { return scratch_.file(name); }
  std::string patterns() const { return scratch_.file("patterns"); }
  const scan::testing::PatternSamples& burst(uint8_t pattern) const;

  // A 16-bit mono WAV at 6144 Hz of `blocks` blocks of quiet noise with the bursts in it.
  std::string recording(const std::string& name, uint32_t blocks, const std::vector<Burst>& bursts) const;
  scan::testing::Samples samples(uint32_t blocks, const std::vector<Burst>& bursts) const;

  // orvanne-listen with the scene's patterns and journal and these arguments.
  std::unique_ptr<BackgroundProcess> start(std::vector<std::string> arguments,
                                           std::vector<std::pair<std::string, std::string>> environment = {},
                                           std::string input = {}) const;

 private:
  scan::testing::ScratchDirectory scratch_;
  scan::testing::PatternSamples doorbell_;
  scan::testing::PatternSamples smoke_;
  scan::testing::PatternSamples chime_;
};

std::string readFile(const std::filesystem::path& path);

// The lines of JSON in a text (standard output or the journal), markers left out.
std::vector<std::string> eventLines(const std::string& text);

}  // namespace listening::testing
