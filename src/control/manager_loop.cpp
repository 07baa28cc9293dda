/*
 * Runs the pattern manager at the pace of the monitor capture. openManagerScreen builds as much of
 * the screen as its entry needs, starts the capture and calls managerTurn until a turn names the
 * next screen. A turn draws one frame as the trace and passes at most one event to
 * dispatchManagerEvent, which sorts it into mouse event, extended key or character. An empty
 * result means that the screen stays. Cursor and table moves go through showView, which keeps the
 * cursor bar in step with the state. Handlers that pause the monitor also leave the loop, because
 * a turn waits for a new frame.
 */
#include "control/manager_loop.hpp"

#include <array>
#include <string_view>

#include "control/endings.hpp"
#include "control/help_screen.hpp"
#include "control/manager_cursor.hpp"
#include "control/manager_screen.hpp"
#include "control/manager_trace.hpp"
#include "control/pattern_actions.hpp"
#include "control/pattern_actions_question.hpp"
#include "control/performance_screen.hpp"
#include "screen/cell_cursor.hpp"
#include "screen/colours.hpp"
#include "screen/keyboard.hpp"
#include "screen/mouse_events.hpp"
#include "screen/pointer.hpp"
#include "screen/remark_editor.hpp"
#include "screen/text_output.hpp"
#include "screen/vga_planes.hpp"
#include "soundcard/card_buffers.hpp"
#include "soundcard/dsp.hpp"
#include "soundcard/mixer.hpp"
#include "soundcard/streaming.hpp"
#include "storage/pattern_catalogue.hpp"
#include "storage/screenshot.hpp"

namespace control {
namespace {

constexpr uint8_t characterEnter = 13;
constexpr uint8_t characterEsc = 27;
// Both volumes run from 0 to 31, the limit printed as "/31" in their boxes.
constexpr uint8_t volumeLimit = 31;
// The question stands to the right of the counts box, which fills columns 1..40 of the same row.
constexpr uint8_t questionRow = 44;
constexpr uint8_t questionColumn = 46;

using Stay = std::optional<NextScreen>;

// Moves the cursor and the table to `view`, taking the cursor bar off before and putting it back after.
void showView(Program& program, TableView view) {
  const TableView now{program.manager.tableTop, program.screen.cursorCell};
  if (view == now) return;
  // The bar comes off while cursorCell still names the old cell; with the cell changed first, the
  // toggle would hit the new one and leave the old bar standing.
  screen::toggleCellCursor(program.screen);
  program.screen.cursorCell = view.cursorCell;
  program.manager.tableTop = view.tableTop;
  // A move within the visible rows leaves the table's contents as they are, so only a new tableTop
  // costs a redraw. It happens while the bar is off, so the bar is not painted over.
  if (view.tableTop != now.tableTop) drawPatternTable(program);
  screen::toggleCellCursor(program.screen);
}

void moveCursorTo(Program& program, uint8_t cell) {
  showView(program, TableView{program.manager.tableTop, cell});
}

Stay mouseOnly(Program& program, screen::MouseOnlyEvent event) {
  const TableView now{program.manager.tableTop, program.screen.cursorCell};
  switch (event.code) {
    case screen::mouse_code::moveCursor:
      // Zones 0..62 are places for the cursor; a larger parameter is ignored, so cursorCell stays
      // in the range that enter expects.
      if (event.parameter <= helpCell) moveCursorTo(program, event.parameter);
      break;
    case screen::mouse_code::scrollBar: showView(program, clickScrollBar(now, event.parameter)); break;
    case screen::mouse_code::scrollArrow:
      if (event.parameter == screen::zone::scrollUp) showView(program, clickArrowUp(now));
      if (event.parameter == screen::zone::scrollDown) showView(program, clickArrowDown(now));
      break;
    default: break;
  }
  return std::nullopt;
}

void writeQuestion(Program& program, std::span<const uint8_t> question) {
  screen::writeMessageLine(program.screen, questionRow, questionColumn, screen::colourLightRed, question);
}

// `length` may be at most 32, the size of the blank array. The longest question, the REPLACE one,
// has 30 characters; a longer text needs a larger array.
void blankQuestion(Program& program, std::size_t length) {
  static constexpr std::array<uint8_t, 32> blanks = [] {
    std::array<uint8_t, 32> b{};
    b.fill(' ');
    return b;
  }();
  screen::writeText(program.screen, questionRow, questionColumn, screen::colourGrey,
                    std::span<const uint8_t>(blanks).first(length));
}

// The question is wiped whatever the answer, so the callers only have to act on the result.
Answer ask(Program& program, std::span<const uint8_t> question) {
  writeQuestion(program, question);
  const Answer answer = askYesNo(program);
  blankQuestion(program, question.size());
  return answer;
}

void editRemarkOf(Program& program, CellPattern cell) {
  // A reference, so that the editor gets the remark held in the catalogue and not a local copy;
  // commitRemark then saves from that same catalogue by pattern number.
  storage::PatternSlot& slot = storage::patternSlot(program.catalogue, cell.patternNumber);
  const screen::RemarkEditorLinks links{
      .commitRemark =
          [&program, n = cell.patternNumber] {
            if (!storage::saveRemark(program.pc.dos(), program.catalogue, n)) fatalFileError(program);
          },
      // The bar is off (below): the table is drawn, then the bar over it again.
      .drawPatternTable =
          [&program] {
            drawPatternTable(program);
            screen::toggleCellCursor(program.screen);
          },
  };
  // The manager's rule, which the DOS program broke here: the cursor bar goes before the cells under it change.
  // Left standing, it lay under the remark being typed and the editor's own cursor, which was hard or
  // impossible to see on it.
  screen::toggleCellCursor(program.screen);
  screen::editRemark(program.screen, program.keyboardMode, cell.row,
                     screen::RemarkRef{slot.remarkLength, slot.remarkText}, links);
}

// Splits the cell into an action (its column) and a pattern (its row). With tableTop 43, cell 27
// is column 27 / 12 = 2, PLAY, and row 27 % 12 = 3, so Enter plays pattern 46 if it exists.
Stay enterOnTableCell(Program& program, uint8_t cell) {
  const CellPattern target = cellToPattern(program, cell);
  const PatternTexts texts = setPatternNumberTexts(target.patternNumber);
  switch (cellColumn(cell)) {
    case TableColumn::record:
      // An empty slot is recorded without a question, as the test for existence comes first; the
      // answer no keeps the old pattern and the screen.
      if (target.exists && ask(program, texts.replace) == Answer::no) return std::nullopt;
      return recordPattern(program, target.patternNumber, texts);
    case TableColumn::erase:
      if (target.exists && ask(program, texts.erase) == Answer::yes) {
        erasePattern(program, target.patternNumber, texts);
      }
      return std::nullopt;
    case TableColumn::play:
      if (!target.exists) return std::nullopt;
      return playPattern(program, texts);
    case TableColumn::compare:
      if (target.exists) toggleMark(program, target.patternNumber);
      return std::nullopt;
    // Unlike ERASE, PLAY and COMPARE, this column does not ask whether the pattern exists, so an
    // empty slot can carry a remark too.
    case TableColumn::remark: editRemarkOf(program, target); return std::nullopt;
  }
  return std::nullopt;
}

Stay enter(Program& program) {
  const uint8_t cell = program.screen.cursorCell;
  switch (cell) {
    // userExit has to end the program: the case has no break, and a return would run on into HELP.
    case exitCell: userExit(program);
    case helpCell:
      soundcard::pauseMonitor(program.pc.machine(), program.card);
      showHelpScreen(program.screen);
      screen::clearVideoMemory(program.screen);
      // The help screen replaced the picture, so the manager is entered again at the step that
      // redraws everything and resumes the paused monitor.
      return NextScreen::managerFromStep3;
    case compareHeaderCell:
      // Tested before the pause: with nothing marked the loop goes on, and it needs the monitor
      // running to get its next frame.
      if (storage::countMarked(program.catalogue) == 0) return std::nullopt;
      soundcard::pauseMonitor(program.pc.machine(), program.card);
      return NextScreen::comparison;
    default: return isTableCell(cell) ? enterOnTableCell(program, cell) : std::nullopt;
  }
}

void saveManagerScreenshot(Program& program) {
  const storage::NoticeCell at = storage::managerNoticeCell;
  screen::writeText(program.screen, at.row, at.column, screen::colourWhite, storage::screenshotNotice);
  if (!storage::saveScreenshot(program.pc.dos(), program.pc.video(), storage::ScreenshotView{})) {
    fatalFileError(program);
  }
  // The blanks must be at least as long as the notice, or its end would stay on the screen.
  screen::writeText(program.screen, at.row, at.column, screen::colourGrey, "                      ");
}

// The three lengths in turn: 2.0, 2.5, 3.0 s and round again.
uint16_t nextLength(uint16_t durationBlocks) {
  // Goes 48, 60, 72 and then, as 72 + 12 = 84, back to 48. The wrap tests for exactly 84, so
  // durationBlocks must be one of these three values.
  const auto next = static_cast<uint16_t>(durationBlocks + 12);
  return next == 84 ? 48 : next;
}

// `volume` refers to a field of the settings, so the change is stored before showVolumes sends it
// to the mixer and prints it. At 0 or 31 the return skips both.
void changeVolume(Program& program, uint8_t& volume, bool up) {
  if (up ? volume == volumeLimit : volume == 0) return;  // beyond the range the key does nothing
  volume = static_cast<uint8_t>(up ? volume + 1 : volume - 1);
  showVolumes(program);
}

Stay extendedKey(Program& program, uint8_t scanCode) {
  namespace sc = screen::scan_code;
  const TableView now{program.manager.tableTop, program.screen.cursorCell};
  switch (scanCode) {
    case sc::up: showView(program, moveCursor(now, CursorKey::up)); break;
    case sc::down: showView(program, moveCursor(now, CursorKey::down)); break;
    case sc::left: showView(program, moveCursor(now, CursorKey::left)); break;
    case sc::right: showView(program, moveCursor(now, CursorKey::right)); break;
    case sc::pageUp: showView(program, moveCursor(now, CursorKey::pageUp)); break;
    case sc::pageDown: showView(program, moveCursor(now, CursorKey::pageDown)); break;
    case sc::home: showView(program, moveCursor(now, CursorKey::home)); break;
    case sc::end: showView(program, moveCursor(now, CursorKey::end)); break;
    // F1 only puts the cursor on HELP, as Esc does on EXIT; Enter then carries out the choice.
    case sc::f1: moveCursorTo(program, helpCell); break;
    case sc::f5: return NextScreen::managerFull;
    case sc::f6: saveManagerScreenshot(program); break;
    default: break;
  }
  return std::nullopt;
}

Stay characterKey(Program& program, uint8_t character) {
  matching::RunSettings& settings = program.settings;
  switch (character) {
    case characterEsc: moveCursorTo(program, exitCell); break;
    case characterEnter: return enter(program);
    case 'P':
    case 'p':
      soundcard::pauseMonitor(program.pc.machine(), program.card);
      showPerformanceScreen(program);
      screen::clearVideoMemory(program.screen);
      return NextScreen::managerFromStep3;
    case 'S':
    case 's':
      // Steps through the sources 0, 1, 2 and back to 0; showSource passes the new one to the
      // mixer as well.
      settings.signalSource = static_cast<uint8_t>((settings.signalSource + 1) % 3);
      showSource(program);
      break;
    case 'L':
    case 'l':
      settings.durationBlocks = nextLength(settings.durationBlocks);
      showLength(program);
      // The performance figure depends on the length as well as on the number of marked patterns,
      // so it is shown anew here.
      showPerformance(program, storage::countMarked(program.catalogue));
      break;
    case '>':
    // Each volume step accepts both characters of its key, so it works with and without Shift on a
    // US keyboard.
    case '.': changeVolume(program, settings.inputVolume, true); break;
    case '<':
    case ',': changeVolume(program, settings.inputVolume, false); break;
    case ']':
    case '}': changeVolume(program, settings.outputVolume, true); break;
    case '[':
    case '{': changeVolume(program, settings.outputVolume, false); break;
    default: break;
  }
  return std::nullopt;
}

}  // namespace

// The mixer is set before the capture starts, so that the first frame already comes from the
// chosen source at the chosen volume.
void resumeMonitor(Program& program) {
  soundcard::applyMixerSettings(program.pc.machine(), program.card.config, program.settings.signalSource,
                                program.settings.inputVolume, program.settings.outputVolume);
  soundcard::startMonitorCapture(program.pc.machine(), program.card, program.pc.bios());
}

NextScreen openManagerScreen(Program& program, NextScreen entry) {
  screen::ScreenState& state = program.screen;
  // Each flag includes the one before it, so an entry runs its own step and all later ones.
  // managerFromStep3 skips the graphics mode and the pointer's placing but draws the screen;
  // managerFromStep8 sets no flag and goes straight to resumeMonitor.
  const bool fromStep1 = entry == NextScreen::managerFull || entry == NextScreen::comparison;
  const bool fromStep2 = fromStep1 || entry == NextScreen::managerFromStep2;
  const bool fromStep3 = fromStep2 || entry == NextScreen::managerFromStep3;
  if (fromStep1) screen::enterGraphicsScreen(state);
  if (fromStep2 && state.mousePresent != 0) screen::placePointer(state);
  if (fromStep3) {
    drawTraceGrid(program);
    screen::writeText(state, 26, 3, screen::colourBlue, "Input Signal, 6144 hz / 16 bit (high byte)");
    drawManagerScreen(program);
    screen::showPointer(state);
    soundcard::resetDsp(program.pc.machine(), program.card.config);
    // The new picture holds no earlier trace, so the remembered rows go back to rest along with
    // it.
    program.manager.traceRows.fill(traceRestRow);
  }
  resumeMonitor(program);
  for (;;) {
    if (const Stay next = managerTurn(program)) return *next;
  }
}

std::optional<NextScreen> managerTurn(Program& program) {
  soundcard::CardState& card = program.card;
  platform::Machine& machine = program.pc.machine();
  // Cleared before the wait, so a block that became ready while the last event was handled does
  // not count and the turn takes a fresh one.
  card.blockReady = 0;
  while (card.blockReady == 0) machine.idle();
  // The handler overwrites the frame half by half from 38 ms on; the trace works on a copy.
  std::array<int16_t, traceColumns> frame{};
  soundcard::copyMonitorFrame(machine.memory(), card.buffers, frame);
  traceFrame(program, frame);
  // Zero stands for no event. At most one is taken in a turn, after the trace is drawn.
  const uint16_t event = soundcard::takePendingEvent(card.pendingEvent);
  if (event == 0) {
    // The manager waits for the user; the close request of a host that has no input left to give ends it.
    machine.inputWanted();
    return std::nullopt;
  }
  // Keys still waiting are dropped before the action runs, so that they cannot answer a question
  // it may ask.
  screen::flushKeyboard(program.screen);
  return dispatchManagerEvent(program, event);
}

std::optional<NextScreen> dispatchManagerEvent(Program& program, uint16_t event) {
  // Mouse-only events share the 16-bit word with the keys, so they are picked out before the word
  // is read as a key.
  if (const std::optional<screen::MouseOnlyEvent> mouse = screen::mouseOnlyEvent(event)) {
    return mouseOnly(program, *mouse);
  }
  const screen::Key key = screen::keyOfWord(event);
  // Character 0 marks a key known only by its scan code: 0x4800 is cursor up and goes to
  // extendedKey, while 0x1C0D is Enter and goes to characterKey as 13.
  return key.character == 0 ? extendedKey(program, key.scanCode) : characterKey(program, key.character);
}

}  // namespace control
