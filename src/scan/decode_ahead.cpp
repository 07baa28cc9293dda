/*
 * Decodes files on background threads and hands them out in list order: the queue holds the
 * futures in that order, so a later file that finishes early simply waits its turn.
 */
#include "scan/decode_ahead.hpp"

#include <chrono>

namespace scan {

// The list is kept by reference and must outlive this object.
DecodeAhead::DecodeAhead(const std::vector<std::string>& files, unsigned depth) : files_(files), depth_(depth) {}

void DecodeAhead::topUp() {
  while (started_ < files_.size() && pending_.size() < depth_) {
    pending_.push_back(std::async(std::launch::async, [path = files_[started_]] {
      const auto start = std::chrono::steady_clock::now();
      DecodedFile decoded{platform::decodeSoundFile(path), 0.0};
      decoded.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      return decoded;
    }));
    ++started_;
  }
}

DecodedFile DecodeAhead::take(const std::function<void()>& waiting) {
  // The depth includes the recording about to be taken: with depth 3, the first call starts files
  // 0, 1 and 2 and leaves 1 and 2 decoding. Call at most once per file, since the wait below needs
  // a queue that is not empty.
  topUp();
  while (pending_.front().wait_for(std::chrono::milliseconds(250)) != std::future_status::ready) waiting();
  DecodedFile decoded = pending_.front().get();
  pending_.pop_front();
  return decoded;
}

}  // namespace scan
