/*
 * Decodes a list of files on worker threads and hands the pieces to one reader in order. Each
 * thread loops over takeJob: it opens a file, reading it through at once if it cannot seek
 * exactly, or decodes one piece of a file that can. publish puts results in the file's ready map,
 * from which next takes them by number. One mutex guards the files' changing state, and changed_
 * wakes both sides. Room for a piece is charged to heldBytes_ before decoding and given back when
 * the piece is taken or dropped. The reader has to ask for files in rising order.
 */
#include "platform/host/sound_file_decoder.hpp"

#include <algorithm>
#include <chrono>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto waitingStep = std::chrono::milliseconds(250);

// A piece is charged at its full size, even a short last one, so that additions and subtractions
// balance. At 44.1 kHz a 16 s piece is 98304 samples, 196608 bytes.
std::size_t pieceBytes(const PieceLayout& layout) { return static_cast<std::size_t>(layout.samples) * sizeof(int16_t); }

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

// What one thread keeps between its jobs: the file it read last, so that the next piece of the same file
// needs no new open.
class SoundFileDecoder::Worker {
 public:
  explicit Worker(SoundFileDecoder& decoder) : decoder_(decoder) {}

  void run() {
    while (true) {
      const Job job = decoder_.takeJob();
      switch (job.kind) {
        case Job::Kind::none: return;
        case Job::Kind::open: open(job.file); break;
        case Job::Kind::piece: piece(job.file, job.piece); break;
      }
    }
  }

 private:
  // Read without the lock: files_ is not resized once threads run, and path, facts, layout and
  // announcedFrames stay as they are after the file is opened.
  const FileState& file(std::size_t f) const { return decoder_.files_[f]; }

  // A reader already on the file is kept wherever it last stopped, so piece has to move it before
  // decoding.
  bool useReader(std::size_t f, std::string& error) {
    if (readerFile_ == f) return true;
    readerFile_ = SIZE_MAX;
    if (!reader_.open(file(f).path, error)) return false;
    readerFile_ = f;
    return true;
  }

  void open(std::size_t f) {
    const Clock::time_point start = Clock::now();
    std::string error;
    readerFile_ = SIZE_MAX;
    FileState opened;  // what the open found, moved in under the lock
    if (!useReader(f, error)) {
      opened.error = error;
    } else if (!convertibleRate(reader_.rate())) {
      opened.error = "cannot decode the sound file " + file(f).path + ": its rate of " +
                     std::to_string(reader_.rate()) + " Hz cannot be converted to 6144 Hz (24 to 1572864 Hz can)";
    } else {
      opened.facts.rate = reader_.rate();
      opened.facts.channels = reader_.channels();
      const int64_t announced = reader_.announcedFrames();
      opened.announcedFrames = announced;
      if (announced >= 0) {
        opened.facts.announcedSamples =
            static_cast<int64_t>(cardSamplesOf(static_cast<uint64_t>(announced), reader_.rate()));
      }
      opened.layout = pieceLayout(decodingWay(reader_), reader_.rate(), decoder_.settings_.pieceSeconds);
      // An exact file plans its pieces from the header: for 40 s at 44.1 kHz in 16 s pieces,
      // 1764000 / 705600 is 2, plus 1 makes 3.
      opened.exact = reader_.exactSeeking();
      // One piece past the announced length, which finds the end; more are planned if the file holds more.
      if (opened.exact) opened.plannedPieces = static_cast<uint64_t>(announced) / opened.layout.frames + 1;
    }
    // Remembered for after the block: readThrough locks the mutex itself, in waitForRoom and
    // publish, and would deadlock if called under it.
    bool readOn = false;
    {
      const std::lock_guard<std::mutex> lock(decoder_.mutex_);
      FileState& state = decoder_.files_[f];
      state.seconds += secondsSince(start);
      if (!opened.error.empty()) {
        state.stage = Stage::failed;
        state.error = opened.error;
      } else {
        state.stage = Stage::open;
        state.facts = opened.facts;
        state.layout = opened.layout;
        state.exact = opened.exact;
        state.plannedPieces = opened.plannedPieces;
        state.announcedFrames = opened.announcedFrames;
        readOn = !state.exact;
      }
    }
    decoder_.changed_.notify_all();
    if (readOn) readThrough(f);
  }

  // Where the reader has to begin a piece; false when the file holds nothing there.
  bool moveTo(std::size_t f, uint64_t frame, std::string& error) {
    if (reader_.seek(frame)) return true;
    // A seek the file refuses (a damaged seek table) is done by reading from the start instead.
    readerFile_ = SIZE_MAX;
    if (!useReader(f, error)) return false;
    std::vector<float> skipped(framesPerRead);
    for (uint64_t at = 0; at < frame;) {
      const auto step = static_cast<uint32_t>(std::min<uint64_t>(framesPerRead, frame - at));
      const int64_t got = reader_.readMono(skipped.data(), step);
      // The error stays empty here, which piece takes as a file that ends before the frame.
      if (got <= 0) return false;
      at += static_cast<uint64_t>(got);
    }
    return true;
  }

  // Samples taken as they are come straight from the reader and leave feed unused; those pieces do
  // not overlap, so readThrough has nothing to carry for them.
  Piece decode(const PieceLayout& layout, uint64_t k, const MonoFeed& feed) {
    if (layout.way == DecodingWay::asTheyAre) {
      return copyPiece(layout, k, [&](int16_t* out, uint32_t n) { return reader_.readSamples(out, n); });
    }
    return decodePiece(layout, k, feed);
  }

  std::string decodeError(std::size_t f, const std::string& reason) const {
    return "cannot decode the sound file " + file(f).path + ": " + reason;
  }

  std::string endsEarly(std::size_t f, uint64_t frame) const {
    const FileState& state = file(f);
    const auto seconds = [&](uint64_t frames) { return std::to_string(frames / state.facts.rate) + " s"; };
    return decodeError(f, "it ends after " + seconds(frame) + ", short of the " +
                              seconds(static_cast<uint64_t>(state.announcedFrames)) +
                              " its header announces (cut short or damaged)");
  }

  void piece(std::size_t f, uint64_t k) {
    const Clock::time_point start = Clock::now();
    const PieceLayout& layout = file(f).layout;
    Piece decoded;
    std::string error;
    // decodePiece works out the same first frame for itself and does not seek, so the reader has
    // to stand exactly here. In a file of 196608 frames at 6144 Hz with pieces of 98304, piece 2
    // begins at the end and comes out empty and last.
    const uint64_t begin = layout.way == DecodingWay::converted ? layout.beginFrame(k) : k * layout.frames;
    if (begin >= static_cast<uint64_t>(file(f).announcedFrames)) {
      // libsndfile reads nothing past the length a header states: the piece is past the end, and an earlier
      // one is the last.
      decoded.last = true;
    } else if (!useReader(f, error)) {
      decoded.failed = true;
      decoded.error = error;
    } else if (!moveTo(f, begin, error)) {
      decoded.failed = true;
      decoded.error = error.empty() ? endsEarly(f, begin) : error;
    } else {
      decoded = decode(layout, k, [&](float* out, uint32_t n) { return reader_.readMono(out, n); });
      if (decoded.failed) {
        decoded.error = decodeError(f, decoded.error.empty() ? reader_.failure() : decoded.error);
      } else if (decoded.last && decoded.reached < static_cast<uint64_t>(file(f).announcedFrames)) {
        // A file cut short ends early; so may one whose damage a seek passed over. Either way the file
        // holds less than it says.
        decoded.failed = true;
        decoded.error = endsEarly(f, decoded.reached);
      }
    }
    // Failed pieces are published too: the reader waits for this number, and the room takeJob
    // charged has to be accounted for.
    decoder_.publish(f, k, std::move(decoded), secondsSince(start));
  }

  // A file without exact seeking, piece after piece on this thread: the frames a piece's lead and tail share
  // with its neighbours are carried over from one piece to the next.
  void readThrough(std::size_t f) {
    // The reader must stand at frame 0, as open leaves it; nothing here seeks. From then on
    // carried begins at piece k's first frame, and the reader stands right after what is carried.
    const PieceLayout& layout = file(f).layout;
    std::vector<float> carried;
    for (uint64_t k = 0; decoder_.waitForRoom(f, k); ++k) {
      const Clock::time_point start = Clock::now();
      // With a lead and tail of 7350 frames each at 44.1 kHz and 16 s pieces, piece 0 reads up to
      // frame 712950 and piece 1 begins at 698250, so 14700 frames are carried.
      const uint64_t nextBegin =
          layout.way == DecodingWay::converted ? layout.beginFrame(k + 1) : (k + 1) * layout.frames;
      uint64_t at = layout.way == DecodingWay::converted ? layout.beginFrame(k) : k * layout.frames;
      std::size_t fromCarry = 0;
      std::vector<float> carry;
      Piece decoded = decode(layout, k, [&](float* out, uint32_t n) {
        int64_t got = 0;
        if (fromCarry < carried.size()) {
          got = static_cast<int64_t>(std::min<std::size_t>(n, carried.size() - fromCarry));
          std::copy_n(carried.begin() + static_cast<std::ptrdiff_t>(fromCarry), got, out);
          fromCarry += static_cast<std::size_t>(got);
        } else {
          got = reader_.readMono(out, n);
          if (got <= 0) return got;
        }
        for (int64_t i = 0; i < got; ++i, ++at) {
          if (at >= nextBegin) carry.push_back(out[i]);
        }
        return got;
      });
      if (decoded.failed) decoded.error = decodeError(f, decoded.error.empty() ? reader_.failure() : decoded.error);
      carried = std::move(carry);
      const bool done = decoded.last || decoded.failed;
      decoder_.publish(f, k, std::move(decoded), secondsSince(start));
      if (done) return;
    }
  }

  SoundFileDecoder& decoder_;
  SoundFileReader reader_;
  std::size_t readerFile_ = SIZE_MAX;
};

SoundFileDecoder::SoundFileDecoder(std::vector<std::string> files, DecoderSettings settings) : settings_(settings) {
  for (std::string& path : files) {
    files_.emplace_back();
    files_.back().path = std::move(path);
  }
  const unsigned threads = std::max(1u, settings_.threads);
  for (unsigned t = 0; t < threads; ++t) {
    threads_.emplace_back([this] { Worker(*this).run(); });
  }
}

SoundFileDecoder::~SoundFileDecoder() {
  {
    // Set under the mutex, or a thread that has just checked stopping_ but not begun to wait would
    // miss the wake-up and the join would hang.
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

// Called with the mutex held. Without the first rule, later pieces could fill the memory while the
// reader waits for this one, and neither side would move.
bool SoundFileDecoder::mayDecode(const FileState& file, std::size_t f, uint64_t piece) const {
  // The piece the reader waits for is always decoded, whatever is held ahead.
  if (f == front_ && piece == file.nextToTake) return true;
  // An empty store admits a piece larger than the whole limit. With 16 MiB and pieces of 196608
  // bytes, 85 fit; the 86th would make 16908288 bytes, over 16777216, and waits.
  return heldBytes_ == 0 || heldBytes_ + pieceBytes(file.layout) <= settings_.aheadBytes;
}

SoundFileDecoder::Job SoundFileDecoder::takeJob() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    // In order of the files: a later file's work is taken only when the earlier ones have all theirs given
    // out, so that what is held ahead is always what the reader takes next.
    for (std::size_t f = front_; f < files_.size(); ++f) {
      FileState& file = files_[f];
      if (file.given || file.stage == Stage::failed) continue;
      if (file.stage == Stage::waiting) {
        file.stage = Stage::opening;
        return {Job::Kind::open, f, 0};
      }
      if (file.stage == Stage::opening) break;
      if (!file.exact) continue;  // read through by the thread that opened it
      // Once the last piece is known, nothing after it is handed out. UINT64_MAX is kept apart
      // because adding 1 would wrap it to 0 and stop the file at once.
      const uint64_t limit = std::min(file.plannedPieces, file.endPiece == UINT64_MAX ? UINT64_MAX : file.endPiece + 1);
      if (file.handedOut >= limit) continue;
      // A stop, not a skip: a later file must not take the room this one needs.
      if (!mayDecode(file, f, file.handedOut)) break;
      heldBytes_ += pieceBytes(file.layout);
      return {Job::Kind::piece, f, file.handedOut++};
    }
    changed_.wait(lock);
  }
  return {};
}

bool SoundFileDecoder::waitForRoom(std::size_t f, uint64_t piece) {
  std::unique_lock<std::mutex> lock(mutex_);
  FileState& file = files_[f];
  changed_.wait(lock, [&] { return stopping_ || file.given || mayDecode(file, f, piece); });
  if (stopping_ || file.given) return false;
  heldBytes_ += pieceBytes(file.layout);
  return true;
}

void SoundFileDecoder::publish(std::size_t f, uint64_t piece, Piece decoded, double seconds) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    FileState& file = files_[f];
    file.seconds += seconds;
    // giveUpBefore gives back the room of ready pieces alone; one still being decoded at that time
    // is settled here.
    if (file.given || piece > file.endPiece) {
      heldBytes_ -= pieceBytes(file.layout);
    } else {
      if (decoded.last || decoded.failed) {
        // Ends can arrive in any order: if piece 5 reports one and then piece 4 does, endPiece
        // drops to 4 and 5 is erased; the other way round, 5 is dropped above.
        file.endPiece = piece;
        // Pieces decoded past the end hold nothing of the file.
        for (auto p = file.ready.upper_bound(piece); p != file.ready.end(); p = file.ready.erase(p)) {
          heldBytes_ -= pieceBytes(file.layout);
        }
      } else if (file.exact && piece + 1 == file.plannedPieces) {
        ++file.plannedPieces;  // the file holds more than its header announced
      }
      file.ready.emplace(piece, std::move(decoded));
    }
  }
  changed_.notify_all();
}

void SoundFileDecoder::giveUpBefore(std::size_t f) {
  for (std::size_t g = 0; g < f && g < files_.size(); ++g) {
    FileState& file = files_[g];
    if (file.given) continue;
    file.given = true;
    heldBytes_ -= file.ready.size() * pieceBytes(file.layout);
    file.ready.clear();
  }
  if (front_ != f) {
    front_ = f;
    changed_.notify_all();
  }
}

void SoundFileDecoder::waitFor(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done,
                               const Waiting& waiting) {
  Clock::time_point report = Clock::now() + waitingStep;
  while (!done()) {
    // Frequent notifications can keep the wait from timing out, so the clock is looked at as well.
    if (changed_.wait_until(lock, report) == std::cv_status::timeout || Clock::now() >= report) {
      report = Clock::now() + waitingStep;
      if (waiting && !done()) {
        // The callback runs unlocked, so decoding goes on meanwhile and it may call seconds or
        // heldBytes, which lock the same mutex.
        lock.unlock();
        waiting();
        lock.lock();
      }
    }
  }
}

bool SoundFileDecoder::open(std::size_t f, SoundFileFacts& facts, std::string& error, const Waiting& waiting) {
  std::unique_lock<std::mutex> lock(mutex_);
  giveUpBefore(f);
  FileState& file = files_[f];
  waitFor(lock, [&] { return file.stage == Stage::open || file.stage == Stage::failed; }, waiting);
  if (file.stage == Stage::failed) {
    error = file.error;
    return false;
  }
  facts = file.facts;
  return true;
}

Delivery SoundFileDecoder::next(std::size_t f, std::vector<int16_t>& samples, std::string& error,
                                const Waiting& waiting) {
  std::unique_lock<std::mutex> lock(mutex_);
  giveUpBefore(f);
  FileState& file = files_[f];
  waitFor(lock,
          [&] {
            return file.stage == Stage::failed || file.nextToTake > file.endPiece ||
                   file.ready.count(file.nextToTake) != 0;
          },
          waiting);
  samples.clear();
  if (file.stage == Stage::failed) {
    error = file.error;
    return Delivery::failed;
  }
  if (file.nextToTake > file.endPiece) return Delivery::end;
  // The node leaves the map without copying the samples and belongs to this call alone, so it can
  // be read after unlocking.
  auto node = file.ready.extract(file.nextToTake);
  ++file.nextToTake;
  heldBytes_ -= pieceBytes(file.layout);
  lock.unlock();
  changed_.notify_all();
  Piece& piece = node.mapped();
  // publish made this piece the end, so a further call would return end, not failed: the caller
  // has to stop here.
  if (piece.failed) {
    error = piece.error;
    return Delivery::failed;
  }
  // A file whose length falls on a piece boundary ends in an empty piece; otherwise the last piece
  // is delivered and the next call returns end.
  if (piece.samples.empty() && piece.last) return Delivery::end;
  samples = std::move(piece.samples);
  return Delivery::samples;
}

double SoundFileDecoder::seconds(std::size_t f) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return files_[f].seconds;
}

std::size_t SoundFileDecoder::heldBytes() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return heldBytes_;
}

}  // namespace platform
