#pragma once
// The comparison screen: the scrolling diagrams above (screen lines 0..336) and the status panel below (lines
// 337..479, video memory rows 0..142, text rows 0..13 of the grid). Comparison mode builds it at each start,
// steps the diagrams once a block and writes the values that change into the panel.

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "matching/channels.hpp"
#include "matching/run_settings.hpp"
#include "screen/comparison_screen_diagrams.hpp"
#include "screen/screen_state.hpp"

namespace screen {

inline constexpr std::size_t remarkLength = 32;
using RemarkText = std::array<uint8_t, remarkLength>;
// The time-and-date stamp as the log row and the panel share it: "|", time (8), "|", date (11), "|".
inline constexpr std::size_t stampLength = 22;
using StampText = std::array<uint8_t, stampLength>;

// The seconds, minutes and hours (BCD, as the clock gives them) last written into the Now line.
struct NowShown {
  // A value the clock never gives, so that the next refresh writes everything.
  static constexpr uint8_t unknown = 0xFF;
  uint8_t seconds = unknown;
  uint8_t minutes = unknown;
  uint8_t hours = unknown;
};

struct ComparisonScreenState {
  DiagramState diagrams;
  NowShown nowShown;
  StampText startStamp{};  // the time and date of the run's start, stamped by comparison mode
};

// What the status panel shows, as comparison mode holds it.
struct PanelContents {
  const matching::RunSettings& settings;
  uint8_t channels;  // patterns in the comparison list, 1..12
  std::span<const RemarkText> remarks;  // one for each compared pattern, in list order
  const matching::ChannelStates& states;
  std::span<const uint8_t, stampLength> startStamp;
  std::span<const uint8_t, stampLength> nowStamp;
  // Stamps the Now line's text (the log row's time and date) from the clock, just before it is written.
  std::function<void()> stampNow;
  // Restarts the capture's one-second DC estimate from the pattern manager's mean.
  std::function<void()> restartDcEstimate;
};

// The whole screen: video memory cleared, the split screen, the window at the start of copy A, the dotted
// separators, the panel's blank right edge, "MMX request" in every diagram slot but channel 0's when the
// processor has no MMX, and the status panel.
void drawComparisonScreen(ScreenState& screen, ComparisonScreenState& state, const PanelContents& contents,
                          bool hasMmx);

}  // namespace screen
