#pragma once
// The whole state of the program, in one record that control owns and passes by reference. Each subsystem
// defines its own records; they are members here. The interrupt handlers, the mouse handler and the break
// handler are closures over members of this record, so it must stay where it was built for the whole run.

#include <cstdint>

#include "control/next_screen.hpp"
#include "control/pattern_manager.hpp"
#include "control/performance_table.hpp"
#include "matching/conditioning.hpp"
#include "matching/comparison_state.hpp"
#include "matching/correlation.hpp"
#include "matching/pseudo_random.hpp"
#include "matching/run_settings.hpp"
#include "platform/pc/pc.hpp"
#include "screen/keyboard_mode.hpp"
#include "screen/screen_state.hpp"
#include "soundcard/card_state.hpp"
#include "storage/pattern_catalogue.hpp"

namespace control {

// How far the program has taken the machine over; the endings give back exactly what was taken by then.
enum class TakeOver : uint8_t {
  nothing,     // before the card's vector and the mixer are saved: an ending is quitProgram(0) directly
  cardSaved,   // vector and mixer saved: every ending restores them
};

// What the endings keep track of while one of them runs.
struct EndingState {
  // An ending's message stands and waits for a key: a close request then only finishes that ending.
  uint8_t messageWaiting = 0;
  // The file error exit runs: a file failure inside it (the log's Finish row on a close request) goes straight
  // on to the restoring instead of starting it again.
  uint8_t fatalErrorRunning = 0;
  // The host's close request is being handled: no key will come, so no ending waits for one.
  uint8_t closing = 0;
};

struct Program {
  platform::Pc& pc;
  matching::RunSettings settings;

  // The card: its configuration, buffers, the handlers' flags, the saved mixer and vector.
  soundcard::CardState card;
  // The screens' shared state: the mouse flag, the click wait, the question box, the cursor cell.
  screen::ScreenState screen;
  // LAT or RUS in the remark editor; kept from one editing to the next.
  screen::KeyboardMode keyboardMode = screen::KeyboardMode::lat;

  storage::PatternCatalogue catalogue;
  PatternManager manager;

  // 1 when the processor has MMX: 12 patterns are compared at once, else 1.
  uint8_t hasMmx = 0;
  PerformanceTable performance;
  // The stored start time of the performance figures, in timer clocks.
  uint32_t measureStart = 0;

  // The engine's state, shared by the monitor trace (the smoothing filter), the performance test (history,
  // first mask, bit-count table, pseudo-random words) and comparison mode, which fills them again before use.
  matching::ConditioningState conditioning;
  matching::CorrelationState correlation;
  matching::PseudoRandomState pseudoRandom;
  // Comparison mode's own state; the diagrams' position runs on from one comparison run to the next.
  matching::ComparisonState comparison;

  TakeOver takenOver = TakeOver::nothing;
  EndingState ending;
};

// A program state over a PC: defaults of the run settings, empty catalogue (as without MMX until start-up has
// tested the processor), the screen state over the PC's services.
Program makeProgram(platform::Pc& pc);

}  // namespace control
