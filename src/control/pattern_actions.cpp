/*
 * Carries out the actions on one pattern: recording, playing, erasing and marking. Recording and
 * playing halt the card, share one sample buffer and wait for transferDone, then return
 * managerFromStep8 so that the dispatcher resumes the monitor. Erasing and marking return nothing
 * and leave the card alone. After the files of a pattern change, its slot is loaded again before
 * the table is drawn, so the table shows what is on the disk. File failures go to fatalFileError.
 */
#include "control/pattern_actions.hpp"

#include <array>
#include <string_view>

#include "control/endings.hpp"
#include "platform/bios/bios.hpp"
#include "screen/cell_cursor.hpp"
#include "screen/colours.hpp"
#include "screen/keyboard.hpp"
#include "screen/progress_bars.hpp"
#include "screen/text_output.hpp"
#include "soundcard/card_buffers.hpp"
#include "soundcard/mixer.hpp"
#include "soundcard/streaming.hpp"
#include "storage/check_directories.hpp"
#include "storage/clock_stamps.hpp"
#include "storage/wav_files.hpp"

namespace control {
namespace {

constexpr uint8_t actionMessageRow = 47;
constexpr uint8_t actionMessageColumn = 48;
constexpr std::string_view markLimitMessage = "You may mark only up to 12 patterns.";
constexpr std::string_view markPressAnyKey = "Press any key";

template <std::size_t N>
std::span<const uint8_t> bytesOf(const std::array<uint8_t, N>& text) {
  return std::span<const uint8_t>(text);
}

// The view covers all N bytes and owns none of them, so it is good only while the array lives.
template <std::size_t N>
std::string_view pathOf(const std::array<uint8_t, N>& text) {
  return std::string_view(reinterpret_cast<const char*>(text.data()), N);
}

// A message is taken away by as many blanks in light grey as it has characters.
void blank(Program& program, uint8_t row, uint8_t column, std::size_t length) {
  // The length may be at most 80, the size of this array. The longest message blanked with a fixed
  // text here has 36 characters.
  static constexpr std::array<uint8_t, 80> blanks = [] {
    std::array<uint8_t, 80> b{};
    b.fill(' ');
    return b;
  }();
  screen::writeText(program.screen, row, column, screen::colourGrey, std::span<const uint8_t>(blanks).first(length));
}

}  // namespace

// The mark is tested before the limit, so with 12 patterns marked one of them can still be
// unmarked. Refusal comes before the marks are cleared, so a refused call changes nothing. Without
// MMX all marks are dropped first: with pattern 5 marked, marking 9 leaves only 9.
MarkChange changeMark(storage::PatternCatalogue& catalogue, uint8_t patternNumber, bool hasMmx) {
  if (storage::isMarked(catalogue, patternNumber)) {
    storage::clearMarked(catalogue, patternNumber);
    return MarkChange::unmarked;
  }
  if (storage::countMarked(catalogue) >= markMessageLimit) return MarkChange::refused;
  if (!hasMmx) catalogue.marked = storage::PatternBits{};
  storage::setMarked(catalogue, patternNumber);
  return MarkChange::marked;
}

NextScreen recordPattern(Program& program, uint8_t patternNumber, const PatternTexts& texts) {
  platform::Machine& machine = program.pc.machine();
  soundcard::haltCardActivity(machine, program.card, soundcard::HaltOrder::dmaFirst);
  // This toggle is paired with the one after the table is drawn. Dropping either would leave the
  // cursor in the opposite state.
  screen::toggleCellCursor(program.screen);
  screen::writeText(program.screen, actionMessageRow, actionMessageColumn, screen::colourWhite, bytesOf(texts.recording));
  // The call only starts the transfer; the buffer is complete once transferDone is no longer 0,
  // which the loop below waits for before anything reads it.
  soundcard::startPatternRecording(machine, program.card);
  screen::showRecordProgress(program.screen);
  while (program.card.transferDone == 0) machine.idle();
  blank(program, actionMessageRow, actionMessageColumn, texts.recording.size());

  // The slot's remark goes into the new file, so re-recording a pattern keeps what was typed for it.
  std::array<uint8_t, storage::creationStampSize> stamp = storage::blankCreationStamp;
  storage::stampCreationDate(program.pc.bios(), stamp);
  // This is a reference into the catalogue, so the remark must be written to the file before
  // loadPatternSlot refreshes the same slot.
  const storage::PatternSlot& slot = storage::patternSlot(program.catalogue, patternNumber);
  const std::span<uint8_t, soundcard::patternBufferSamples * 2> buffer =
      soundcard::patternBufferBytes(machine.memory(), program.card.buffers);
  // A full disk leaves the old recording whole (see replacePatternFile), not a cut one in its place.
  if (!storage::replacePatternFile(program.pc.dos(), pathOf(texts.fileName), buffer, stamp, slot.remarkLength,
                                   slot.remarkText)) {
    fatalFileError(program);
  }
  // Check files recorded for the old sound no longer belong to this pattern.
  if (!storage::removeCheckDirectory(program.pc.dos(), patternNumber)) fatalFileError(program);
  storage::loadPatternSlot(program.pc.dos(), program.catalogue, patternNumber);
  drawPatternTable(program);
  screen::toggleCellCursor(program.screen);
  return NextScreen::managerFromStep8;
}

// The card is halted before the file is read, because the samples go into the same buffer that
// recording fills. The caller must resume the monitor, as nothing here does.
NextScreen playPattern(Program& program, const PatternTexts& texts) {
  platform::Machine& machine = program.pc.machine();
  soundcard::haltCardActivity(machine, program.card, soundcard::HaltOrder::dmaFirst);
  // The live input is not heard while the pattern plays.
  soundcard::writeMixer(machine, program.card.config, soundcard::mixerOutputSwitches, 0);
  if (!storage::readPatternSamples(program.pc.dos(), pathOf(texts.fileName),
                                   soundcard::patternBufferBytes(machine.memory(), program.card.buffers))) {
    fatalFileError(program);
  }
  screen::writeText(program.screen, actionMessageRow, actionMessageColumn, screen::colourWhite, bytesOf(texts.playing));
  soundcard::startPatternPlayback(machine, program.card, program.settings.durationBlocks);
  const soundcard::CardState& card = program.card;
  // The progress bar is also the wait: it asks through the callback whether the transfer has
  // finished.
  screen::showPlaybackProgress(program.screen, [&card] { return card.transferDone != 0; });
  blank(program, actionMessageRow, actionMessageColumn, texts.playing.size());
  // Keys typed during playback are dropped, so the manager does not act on them afterwards.
  screen::flushKeyboard(program.screen);
  return NextScreen::managerFromStep8;
}

// The sound file goes first, then its check files, and only then is the slot loaded, so that it
// finds the pattern gone.
void erasePattern(Program& program, uint8_t patternNumber, const PatternTexts& texts) {
  if (!program.pc.dos().deleteFile(pathOf(texts.fileName)).ok) fatalFileError(program);
  if (!storage::removeCheckDirectory(program.pc.dos(), patternNumber)) fatalFileError(program);
  storage::loadPatternSlot(program.pc.dos(), program.catalogue, patternNumber);
  redrawPatternTable(program);
}

void toggleMark(Program& program, uint8_t patternNumber) {
  switch (changeMark(program.catalogue, patternNumber, program.hasMmx != 0)) {
    case MarkChange::unmarked:
    case MarkChange::marked: redrawPatternTable(program); break;
    // Nothing was changed, so the table is not redrawn. Both lines are blanked at the same
    // positions and lengths they were written with.
    case MarkChange::refused:
      screen::writeMessageLine(program.screen, 44, 43, screen::colourLightRed, markLimitMessage);
      screen::writeMessageLine(program.screen, 46, 54, screen::colourLightRed, markPressAnyKey);
      screen::waitAnyKeyOrClick(program.screen);
      blank(program, 44, 43, markLimitMessage.size());
      blank(program, 46, 54, markPressAnyKey.size());
      break;
  }
}

}  // namespace control
