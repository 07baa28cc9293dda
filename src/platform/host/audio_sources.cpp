/*
 * Fills the machine's read requests with zeros, with samples from memory or with a sound file
 * decoded as it plays. Each read delivers the full count, topping up with zeros once the sound is
 * over, and that silence is lasting. For a file, `open` prepares the decoder, `read` copies from
 * the current piece, and `refill` replaces the piece when it is used up. At the end of a looped
 * file `refill` turns to the kept first pass or to a new decoder.
 */
#include "platform/host/audio_sources.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

namespace platform {

namespace {

// A file's sound is decoded a few pieces (of 16 s) ahead of the machine, on two threads so that a piece is
// always on its way while the machine plays the last.
std::unique_ptr<SoundFileDecoder> makeDecoder(const std::string& path) {
  DecoderSettings settings;
  settings.threads = 2;
  settings.aheadBytes = std::size_t{1} << 20;
  return std::make_unique<SoundFileDecoder>(std::vector<std::string>{path}, settings);
}

}  // namespace

void SilenceSource::read(int16_t* out, size_t count) { std::fill_n(out, count, int16_t{0}); }

SampleSource::SampleSource(std::vector<int16_t> samples, bool loop) : samples_(std::move(samples)), loop_(loop) {}

void SampleSource::read(int16_t* out, size_t count) {
  while (count > 0) {
    // Wrapping happens inside one read: three looped samples and a count of 8 are copied as 3, 3
    // and 2, leaving `position_` at 2.
    if (position_ == samples_.size()) {
      // An empty file has nothing to repeat: it is silence, looped or not.
      if (!loop_ || samples_.empty()) {
        std::fill_n(out, count, int16_t{0});
        return;
      }
      position_ = 0;
    }
    const size_t piece = std::min(count, samples_.size() - position_);
    std::copy_n(samples_.data() + position_, piece, out);
    position_ += piece;
    out += piece;
    count -= piece;
  }
}

std::unique_ptr<SoundFileSource> SoundFileSource::open(const std::string& path, bool loop, HostReport report,
                                                       std::string& error, size_t keptForRepeats) {
  std::unique_ptr<SoundFileDecoder> decoder = makeDecoder(path);
  const auto start = std::chrono::steady_clock::now();
  // Limits the message to one, however often the decoder calls back while opening.
  bool told = false;
  SoundFileFacts facts;
  const bool opened = decoder->open(0, facts, error, [&] {
    if (told || std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) return;
    told = true;
    if (report) report("opening the sound file " + path + " takes long (a slow disk?); the run starts once it is open");
  });
  if (!opened) return nullptr;
  // The constructor is private, so make_unique cannot reach it. `report` is moved only now because
  // the callback above uses it by reference.
  return std::unique_ptr<SoundFileSource>(
      new SoundFileSource(path, loop, std::move(report), std::move(decoder), keptForRepeats));
}

SoundFileSource::SoundFileSource(std::string path, bool loop, HostReport report,
                                 std::unique_ptr<SoundFileDecoder> decoder, size_t keptForRepeats)
    : path_(std::move(path)),
      loop_(loop),
      report_(std::move(report)),
      decoder_(std::move(decoder)),
      keptForRepeats_(keptForRepeats) {}

// True means `piece_` can be read from position 0; false makes `read` silent for good.
bool SoundFileSource::refill() {
  position_ = 0;
  // `piece_` now holds the whole file, so resetting the position is all a new pass needs.
  if (repeatingFromMemory_) return true;
  std::string error;
  // The first round may meet the end and reopen the file; the second takes the new pass's first
  // piece. If that yields nothing either, the loop stops instead of reopening forever.
  for (int pass = 0; pass < 2; ++pass) {
    const Delivery delivery = decoder_->next(0, piece_, error);
    if (delivery == Delivery::samples) {
      heardAny_ = true;
      if (loop_ && keepingFirstPass_) {
        // A total equal to the limit is still kept. With a limit of 10 and pieces of 4, the third
        // piece would make 12, so keeping stops and every later pass is decoded.
        keepingFirstPass_ = firstPass_.size() + piece_.size() <= keptForRepeats_;
        if (keepingFirstPass_) {
          firstPass_.insert(firstPass_.end(), piece_.begin(), piece_.end());
        } else {
          firstPass_ = {};
        }
      }
      return true;
    }
    if (delivery == Delivery::failed) {
      if (report_) report_(error + "; the input is silent from here on");
      return false;
    }
    // The end: looped, the file starts again from its first sample.
    if (!loop_ || !heardAny_) return false;
    // Still set at the end, the flag means that `firstPass_` holds every piece. The decoder can
    // go, since `refill` returns early from now on.
    if (keepingFirstPass_) {
      piece_ = std::move(firstPass_);
      repeatingFromMemory_ = true;
      decoder_.reset();
      return true;
    }
    decoder_ = makeDecoder(path_);
    SoundFileFacts facts;
    if (!decoder_->open(0, facts, error)) {
      if (report_) report_(error + "; the input is silent from here on");
      return false;
    }
  }
  return false;
}

void SoundFileSource::read(int16_t* out, size_t count) {
  while (count > 0) {
    // At the start the position and the empty piece's size are both 0, so the first read fetches
    // the first piece. `silent_` is never cleared, so a failed refill is not repeated.
    if (!silent_ && position_ == piece_.size()) silent_ = !refill();
    if (silent_) {
      std::fill_n(out, count, int16_t{0});
      return;
    }
    const size_t piece = std::min(count, piece_.size() - position_);
    std::copy_n(piece_.data() + position_, piece, out);
    position_ += piece;
    out += piece;
    count -= piece;
  }
}

}  // namespace platform
