#pragma once
// Sound files decoded to the card's samples on several threads while the reader takes them in order, a piece
// at a time (sound_file_pieces.hpp): the pieces of a file that can be seeked exactly (PCM, float, FLAC)
// decode in parallel, other files (Ogg, or a pipe) one after another on a thread each, and the next files
// decode while the reader is still on the current one. What is decoded ahead is bounded by memory, not by a
// number of files, and whatever the length of a file only a few pieces of it are held at a time.
//
// The samples are the same whatever the number of threads and their timing.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/sound_file_pieces.hpp"

namespace platform {

struct DecoderSettings {
  unsigned threads = 1;
  std::size_t aheadBytes = std::size_t{16} << 20;  // decoded sound held for the reader, beyond the piece it waits for
  double pieceSeconds = 16.0;
};

struct SoundFileFacts {
  uint32_t rate = 0;
  uint32_t channels = 0;
  int64_t announcedSamples = -1;  // the header's length in card samples, -1 when it does not say (for progress)
};

enum class Delivery : uint8_t { samples, end, failed };

class SoundFileDecoder {
 public:
  SoundFileDecoder(std::vector<std::string> files, DecoderSettings settings);
  ~SoundFileDecoder();
  SoundFileDecoder(const SoundFileDecoder&) = delete;
  SoundFileDecoder& operator=(const SoundFileDecoder&) = delete;

  // Called a few times a second while the reader waits.
  using Waiting = std::function<void()>;

  // Waits until file f is open: false with the reason ("cannot read the sound file PATH: ...") when it cannot
  // be read or its rate cannot be converted. Files are taken in order: asking for f gives up every file
  // before it.
  bool open(std::size_t f, SoundFileFacts& facts, std::string& error, const Waiting& waiting = {});
  // The next piece of file f's samples, into `samples`; `end` after the last; `failed` with the reason when
  // the file turns out damaged on the way (the samples before it were good).
  Delivery next(std::size_t f, std::vector<int16_t>& samples, std::string& error, const Waiting& waiting = {});
  // The time the threads spent decoding file f so far, added up over the threads.
  double seconds(std::size_t f) const;
  // The decoded sound held for the reader and being decoded for it: at most aheadBytes and one piece.
  std::size_t heldBytes() const;

 private:
  enum class Stage : uint8_t { waiting, opening, open, failed };
  struct FileState {
    std::string path;
    Stage stage = Stage::waiting;
    std::string error;
    SoundFileFacts facts;
    PieceLayout layout;
    bool exact = false;              // pieces decode apart; else one thread reads the file through
    int64_t announcedFrames = -1;
    uint64_t plannedPieces = 0;      // (exact) pieces to hand out, one past the header's length
    uint64_t handedOut = 0;          // (exact) pieces given to threads
    uint64_t endPiece = UINT64_MAX;  // the last piece, once found
    uint64_t nextToTake = 0;
    bool given = false;              // the reader has moved past it: nothing more of it is wanted
    std::map<uint64_t, Piece> ready;
    double seconds = 0.0;
  };
  struct Job {
    enum class Kind : uint8_t { none, open, piece } kind = Kind::none;
    std::size_t file = 0;
    uint64_t piece = 0;
  };
  class Worker;

  void work();
  Job takeJob();
  bool mayDecode(const FileState& file, std::size_t f, uint64_t piece) const;
  bool waitForRoom(std::size_t f, uint64_t piece);
  void publish(std::size_t f, uint64_t piece, Piece decoded, double seconds);
  void giveUpBefore(std::size_t f);
  void waitFor(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done, const Waiting& waiting);

  DecoderSettings settings_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<FileState> files_;
  std::size_t front_ = 0;  // the file the reader is on
  std::size_t heldBytes_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace platform
