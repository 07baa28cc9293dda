#include "listen/spectral_block_detector.hpp"

#include <algorithm>

#include "matching/pattern_preparation.hpp"

namespace listening {

SpectralBlockDetector::SpectralBlockDetector(int sensitivity) : sensitivity_(sensitivity) { setPatterns({}); }

void SpectralBlockDetector::setPatterns(const std::vector<const scan::ScanPattern*>& patterns) {
  std::vector<detector::SpectralPattern> enrolled;
  for (const scan::ScanPattern* p : patterns) enrolled.push_back(detector::enrolPattern(p->number, p->samples));
  // Its own events are not used (see feed), so which patterns are alike is not asked.
  const std::size_t count = enrolled.size();
  detector::SpectralSettings settings{sensitivity_, {}, detector::Rivals(count, std::vector<bool>(count, false))};
  ear_ = std::make_unique<detector::SpectralDetector>(std::move(enrolled), std::move(settings));
  latest_.assign(patterns.size(), 0.0);
  ear_->observeFrames([this](int64_t, std::span<const double> scores) {
    std::copy(scores.begin(), scores.end(), latest_.begin());
  });
  const std::vector<int16_t> again(recent_.begin(), recent_.end());
  ear_->feed(again);
}

void SpectralBlockDetector::feed(Block block, std::span<double> scores) {
  // Its own events are not used: the listener's merger makes them from the scores, as for every detector.
  ear_->feed(block);
  std::copy(latest_.begin(), latest_.end(), scores.begin());
  recent_.insert(recent_.end(), block.begin(), block.end());
  while (recent_.size() > matching::patternSamples) recent_.pop_front();
}

int64_t SpectralBlockDetector::windowSamples(std::size_t k) const { return ear_->merger().tracks()[k].windowSamples; }

double SpectralBlockDetector::defaultThreshold(std::size_t k) const { return ear_->threshold(k); }

}  // namespace listening
