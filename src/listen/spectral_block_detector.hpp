#pragma once
// The spectral detector behind the listener's detector interface. Its frames hop by one block, so each block
// gives the scores of the frame that ended in it (the last ones again when none did). The patterns' thresholds
// are the ones it derives from each pattern, at the sensitivity setting. Changing the patterns makes a new
// detector, which first hears the last seconds again, so that it is not deaf for the length of a pattern.

#include <deque>
#include <memory>

#include "detector/spectral_detector.hpp"
#include "listen/block_detector.hpp"

namespace listening {

class SpectralBlockDetector final : public BlockDetector {
 public:
  explicit SpectralBlockDetector(int sensitivity);

  std::string_view name() const override { return detector::spectralDetectorName; }
  void setPatterns(const std::vector<const scan::ScanPattern*>& patterns) override;
  void feed(Block block, std::span<double> scores) override;
  int64_t windowSamples(std::size_t k) const override;
  double defaultThreshold(std::size_t k) const override;

 private:
  int sensitivity_;
  std::unique_ptr<detector::SpectralDetector> ear_;
  std::vector<double> latest_;
  std::deque<int16_t> recent_;  // the last pattern's length of sound, heard again by a new detector
};

}  // namespace listening
