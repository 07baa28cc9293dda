#pragma once
// Comparison mode's own state, and what it works on: the program's records that control owns and hands in
// by reference when it enters comparison mode (the settings, the card, the screen, the catalogue and the
// engine's states), with the hooks into control's endings and timer.

#include <array>
#include <cstdint>
#include <functional>

#include "matching/channels.hpp"
#include "matching/comparison_hooks.hpp"
#include "matching/conditioning.hpp"
#include "matching/correlation.hpp"
#include "matching/pseudo_random.hpp"
#include "matching/run_settings.hpp"
#include "platform/pc/pc.hpp"
#include "screen/comparison_screen.hpp"
#include "screen/screen_state.hpp"
#include "soundcard/card_state.hpp"
#include "storage/file_names.hpp"
#include "storage/log_layout.hpp"
#include "storage/pattern_catalogue.hpp"

namespace matching {

// Lives for the whole program (control owns one): the diagrams' position and tick counter run on from one
// comparison run to the next, everything else is set afresh at each start.
struct ComparisonState {
  ComparisonList list;
  // The compared patterns' remarks as the channel box shows them, in list order.
  std::array<screen::RemarkText, channelCount> remarks{};
  ChannelStates channels{};
  CorrelationRoutine routine = CorrelationRoutine::plain;
  screen::ComparisonScreenState screen;
  // `LogRowTail`: the log rows' time and date, and the Now line of the panel.
  storage::LogRowTail rowTail;
  // The path of the check file being written; its tail is the log's Check file cell.
  storage::CheckFilePath checkFile;
  // Decremented once a block; with scrolling off it times the performance figure.
  uint8_t panelTicks = 0;
  // The channel being handled and its pattern number.
  uint8_t currentChannel = 0;
  uint8_t matchedPattern = 0;
  // When the latest block arrived, in timer clocks: the start of the live performance figure.
  uint32_t blockStart = 0;
  // 1 from the Start entry of a run until its Finish entry is written (or a file error ends the program):
  // a close request from the host writes the Finish entry while this is set.
  uint8_t logOpen = 0;
  // Comparison runs begun (Start entries written) in this program run; for the host's end-of-run figures.
  uint32_t runsStarted = 0;
  // The input sample that the first run's first block began with, as the card counts samples from machine
  // time 0; for the host's end-of-run figures too, so that a scan can start on the same block grid.
  uint64_t firstRunInputSample = 0;
};

struct ComparisonContext {
  platform::Pc& pc;
  RunSettings& settings;
  soundcard::CardState& card;
  screen::ScreenState& screen;
  storage::PatternCatalogue& catalogue;
  ConditioningState& conditioning;
  CorrelationState& correlation;
  PseudoRandomState& pseudoRandom;
  // The pattern manager's DC mean of the input: each new status panel restarts the capture's estimate at it.
  const int16_t& managerDcMean;
  bool hasMmx;
  // The performance measured at start-up for a number of patterns (1..12) at a length in blocks.
  std::function<uint16_t(uint8_t patterns, uint16_t durationBlocks)> measuredPerformance;
  ComparisonHooks hooks;
  ComparisonState& state;
};

// How comparison mode hands back to the screen dispatcher; the Auto-Exit and file errors end the program
// instead and never come back.
enum class ComparisonExit : uint8_t {
  refusedPattern,  // a marked pattern was not acceptable: the manager is built again from its step 2
  escape,          // Esc: the log's table is finished and the manager is built again in full
};

}  // namespace matching
