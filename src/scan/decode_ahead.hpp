#pragma once
// Decoding (and resampling, for most files) takes one thread per file and, at 44.1 kHz, far longer than the
// correlation: so the next recordings are decoded while the current one is correlated, in order.

#include <deque>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "platform/host/sound_file.hpp"

namespace scan {

struct DecodedFile {
  platform::DecodedSound sound;
  double seconds = 0.0;
};

class DecodeAhead {
 public:
  // `depth` recordings at most are decoded at a time.
  DecodeAhead(const std::vector<std::string>& files, unsigned depth);

  // Waits for the next recording, calling `waiting` now and then while it is still being decoded.
  DecodedFile take(const std::function<void()>& waiting);

 private:
  void topUp();

  const std::vector<std::string>& files_;
  unsigned depth_;
  std::size_t started_ = 0;
  std::deque<std::future<DecodedFile>> pending_;
};

}  // namespace scan
