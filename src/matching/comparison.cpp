/*
 * Runs comparison mode from preparing the marked patterns to closing the log. startComparison
 * returns with the first block already arrived, so comparisonTurn works first and waits last: it
 * correlates the block, passes each channel's level on, moves the diagrams, takes at most one key
 * and then waits for the next block. The steps share ComparisonContext: state.list fixes which
 * pattern belongs to which channel, blockStart times the turn and logOpen says whether a Finish
 * entry is still owed. A refused pattern ends the run before anything is logged.
 */
#include "matching/comparison.hpp"

#include <algorithm>
#include <vector>

#include "matching/coincidence.hpp"
#include "matching/comparison_endings.hpp"
#include "matching/comparison_keys.hpp"
#include "matching/comparison_panel.hpp"
#include "matching/match_level.hpp"
#include "matching/pattern_loading.hpp"
#include "matching/real_time_percent.hpp"
#include "screen/colours.hpp"
#include "screen/comparison_screen_panel.hpp"
#include "screen/keyboard.hpp"
#include "screen/numbers.hpp"
#include "screen/pointer.hpp"
#include "screen/text_output.hpp"
#include "screen/vga_planes.hpp"
#include "soundcard/streaming.hpp"
#include "storage/check_directories.hpp"
#include "storage/clock_stamps.hpp"
#include "storage/coincidence_log.hpp"

namespace matching {

namespace {

// vertSync costs up to a frame a block: it is turned on only where the measured performance leaves room.
constexpr uint16_t vertSyncPerformance = 155;
// The performance figure every 16 blocks: when the low four bits of its counter come round to 8.
constexpr uint8_t performanceCounterMask = 0x0F;
constexpr uint8_t performanceCounterValue = 8;
// The Now line once a second, half-way between two updates of the DC mean.
constexpr uint16_t nowLineBlocksToMean = 12;

// Clearing the flag takes whatever has arrived since the last wait as one block. When a turn ran
// past the arrival of the next block, the flag is already set and the wait ends at once.
void waitForBlock(ComparisonContext& context) {
  platform::Machine& machine = context.pc.machine();
  while (context.card.blockReady == 0) machine.idle();
  context.card.blockReady = 0;
}

// Without MMX one pattern is compared: the lowest-numbered marked one stays marked, the others are unmarked.
void keepLowestMarked(storage::PatternCatalogue& catalogue) {
  bool kept = false;
  for (unsigned n = 1; n <= storage::patternCount; ++n) {
    const auto number = static_cast<uint8_t>(n);
    if (!storage::isMarked(catalogue, number)) continue;
    if (kept) storage::clearMarked(catalogue, number);
    kept = true;
  }
}

ComparisonList buildComparisonList(const storage::PatternCatalogue& catalogue) {
  ComparisonList list;
  // Ascending numbers give ascending channels, and the scan stops at 12 entries: a thirteenth
  // marked pattern keeps its mark but is not compared.
  for (unsigned n = 1; n <= storage::patternCount && list.count < channelCount; ++n) {
    const auto number = static_cast<uint8_t>(n);
    if (storage::isMarked(catalogue, number)) list.patterns[list.count++] = number;
  }
  return list;
}

void showRefusal(ComparisonContext& context, uint8_t patternNumber) {
  screen::ScreenState& screen = context.screen;
  std::array<uint8_t, 46> message{};
  const std::string_view text = "Sorry, but Your Pattern-XXX is not acceptable.";
  std::copy(text.begin(), text.end(), message.begin());
  // The XXX begins at offset 24 of the text and takes three cells. The text's 46 characters fill
  // the array exactly, so a longer wording needs a larger array and perhaps another offset.
  screen::formatNumberZero(patternNumber, 3, std::span<uint8_t>(message).subspan(24, 3));
  screen::writeMessageLine(screen, 14, 18, screen::colourLightRed, message);
  screen::writeMessageLine(screen, 15, 11, screen::colourLightRed,
                           "So, RECORD a new pattern, please (try increase the volume).");
  screen::writeMessageLine(screen, 23, 33, screen::colourWhite, "Press any key");
  screen::waitAnyKeyOrClick(screen);
  screen::clearVideoMemory(screen);
}

bool preparePatterns(ComparisonContext& context) {
  const ComparisonList& list = context.state.list;
  for (uint8_t k = 0; k < list.count; ++k) {
    if (!preparePattern(context, list.patterns[k], k).accepted) {
      showRefusal(context, list.patterns[k]);
      return false;
    }
  }
  return true;
}

void takeRemarks(ComparisonContext& context) {
  ComparisonState& state = context.state;
  for (uint8_t k = 0; k < state.list.count; ++k) {
    state.remarks[k] = storage::patternSlot(context.catalogue, state.list.patterns[k]).remarkText;
  }
}

std::span<const uint8_t> comparedPatterns(const ComparisonList& list) {
  return std::span<const uint8_t>(list.patterns).first(list.count);
}

// True for one in 16 values of the counter. panelTicks counts down and wraps, so from 0 it goes
// 255, 254 and so on, and reaches 248 (low bits 8) on the eighth turn; while the diagrams scroll,
// their position is used instead.
bool performanceDue(const ComparisonContext& context) {
  const uint8_t counter = context.settings.scrollDiagrams != 0
                              ? static_cast<uint8_t>(context.state.screen.diagrams.scrollPosition)
                              : context.state.panelTicks;
  return (counter & performanceCounterMask) == performanceCounterValue;
}

// Measures from the block's arrival to this point, so the waiting is left out and the correlation,
// levels, diagrams and key handling are in.
void showPerformance(ComparisonContext& context) {
  const uint32_t now = context.hooks.readPreciseTime();
  const uint16_t percent = percentOfRealTime(context.state.blockStart, now);
  context.state.blockStart = now;
  screen::writePerformance(context.screen, percent);
}

}  // namespace

bool startComparison(ComparisonContext& context) {
  platform::Pc& pc = context.pc;
  ComparisonState& state = context.state;
  screen::ScreenState& screen = context.screen;

  screen::hidePointer(screen);
  screen::clearVideoMemory(screen);
  screen::writeText(screen, 15, 27, screen::colourGrey, "Please Wait Few Seconds...");
  buildPopcountTable(context.correlation.popcountTable);
  screen::flushKeyboard(screen);
  if (!context.hasMmx) keepLowestMarked(context.catalogue);
  state.list = buildComparisonList(context.catalogue);
  // Must come before the directories and the log entry: a refusal returns here with neither made.
  if (!preparePatterns(context)) return false;

  state.routine = context.hasMmx ? CorrelationRoutine::mmx : CorrelationRoutine::plain;
  storage::createCheckDirectories(pc.dos(), comparedPatterns(state.list));
  const uint16_t performance =
      context.measuredPerformance ? context.measuredPerformance(state.list.count, context.settings.durationBlocks) : 0;
  state.screen.diagrams.vertSync = performance >= vertSyncPerformance ? 1 : 0;
  fillPseudoRandom(context.correlation.input.bitHistory, context.pseudoRandom);
  // Without this a channel left inCoincidence by the last run would not count its first rise in
  // this one.
  state.channels = ChannelStates{};
  // The stamp fills digits, day and month into the row's template; its bars, colons and blanks stay.
  const storage::LogRowTail blankRow;
  std::copy_n(blankRow.text.begin(), state.screen.startStamp.size(), state.screen.startStamp.begin());
  storage::stampTimeDate(pc.bios(), state.screen.startStamp);
  if (!storage::writeLogStart(pc.dos(), pc.bios(), state.rowTail, context.settings.signalSource,
                              comparedPatterns(state.list), context.catalogue)) {
    failFileOperation(context);
  }
  // Set only once the Start entry is written, so a close request before this point adds no Finish
  // entry.
  state.logOpen = 1;
  ++state.runsStarted;
  takeRemarks(context);
  screen::drawComparisonScreen(screen, state.screen, panelContents(context), context.hasMmx);
  // The timer comes before the capture because readPreciseTime is needed as soon as the first
  // block is in.
  context.hooks.startMeasureTimer();
  soundcard::startComparisonCapture(pc.machine(), context.card, context.conditioning,
                                    context.correlation.input.blockBits);
  if (state.runsStarted == 1) state.firstRunInputSample = pc.card().inputTransferStart();
  context.card.blockReady = 0;
  waitForBlock(context);
  state.blockStart = context.hooks.readPreciseTime();
  return true;
}

// The length is read once, so counts and levels use the same one. With Auto-Exit on, handleLevel
// does not come back after a coincidence: if channels 2 and 5 both rise in one block, the program
// ends with channel 2's pattern.
void processBlock(ComparisonContext& context) {
  ComparisonState& state = context.state;
  const uint16_t durationBlocks = context.settings.durationBlocks;
  correlateBlock(state.routine, context.correlation, state.list.count, durationBlocks);
  for (uint8_t k = 0; k < state.list.count; ++k) {
    handleLevel(context, matchLevel(context.correlation.channels[k], durationBlocks), k);
  }
}

bool comparisonTurn(ComparisonContext& context) {
  ComparisonState& state = context.state;
  processBlock(context);
  if (context.settings.scrollDiagrams != 0) {
    screen::stepDiagrams(context.screen, state.screen.diagrams, state.list.count, context.settings.threshold,
                         state.channels);
  }
  state.panelTicks = static_cast<uint8_t>(state.panelTicks - 1);
  if (context.conditioning.dcEstimate.blocksToMean == nowLineBlocksToMean) refreshNowLine(context);

  KeyOutcome outcome = KeyOutcome::done;
  if (const std::optional<screen::Key> key = screen::readKey(context.screen)) {
    outcome = handleComparisonKey(context, *key);
  }
  if (outcome == KeyOutcome::leave) return false;
  // Saving the screen would count as work time and spoil the figure, so that turn shows none.
  if (outcome != KeyOutcome::screenshot && performanceDue(context)) showPerformance(context);

  waitForBlock(context);
  state.blockStart = context.hooks.readPreciseTime();
  return true;
}

// Card and timer come first, and interrupts are on again before the log is written through DOS.
void leaveComparison(ComparisonContext& context) {
  platform::Pc& pc = context.pc;
  soundcard::pauseMonitor(pc.machine(), context.card);
  context.hooks.restoreSystemTimer();
  pc.machine().enableInterrupts();
  writeFinishIfComparing(context);
}

// Does nothing unless a run's table is open, so both the normal leaving and a close request can
// call it.
void writeFinishIfComparing(ComparisonContext& context) {
  if (context.state.logOpen == 0) return;
  // Cleared first: whatever happens during the write, the entry is not written twice.
  context.state.logOpen = 0;
  if (!storage::writeLogFinish(context.pc.dos(), context.pc.bios(), context.state.rowTail)) {
    failFileOperation(context);
  }
}

ComparisonExit runComparison(ComparisonContext& context) {
  if (!startComparison(context)) return ComparisonExit::refusedPattern;
  while (comparisonTurn(context)) {
  }
  leaveComparison(context);
  return ComparisonExit::escape;
}

}  // namespace matching
