#include "matching/comparison_panel.hpp"

#include <span>

#include "screen/comparison_screen_panel.hpp"
#include "storage/clock_stamps.hpp"

namespace matching {

namespace {

// Positions in the 22-byte stamp: the minutes' digits at 4 and 5, the seconds' at 7 and 8.
constexpr std::size_t minutesDigits = 4;
constexpr std::size_t secondsDigits = 7;

}  // namespace

screen::PanelContents panelContents(ComparisonContext& context) {
  ComparisonState& state = context.state;
  const std::span<uint8_t, storage::timeDateStampLength> nowStamp = storage::timeDateStamp(state.rowTail);
  return screen::PanelContents{
      .settings = context.settings,
      .channels = state.list.count,
      .remarks = std::span<const screen::RemarkText>(state.remarks).first(state.list.count),
      .states = state.channels,
      .startStamp = state.screen.startStamp,
      .nowStamp = nowStamp,
      .stampNow = [&context, nowStamp] { storage::stampTimeDate(context.pc.bios(), nowStamp); },
      .restartDcEstimate = [&context] { resetDcEstimate(context.conditioning.dcEstimate, context.managerDcMean); },
  };
}

void refreshNowLine(ComparisonContext& context) {
  const platform::Bios& bios = context.pc.bios();
  screen::NowShown& shown = context.state.screen.nowShown;
  const std::span<uint8_t, storage::timeDateStampLength> stamp = storage::timeDateStamp(context.state.rowTail);
  // The clock of this machine always answers; there is no "not ready" to repeat the read for.
  const platform::RtcTime time = bios.readRtcTime();
  if (time.seconds == shown.seconds) return;
  shown.seconds = time.seconds;
  storage::putTwoDigits(stamp.subspan(secondsDigits), time.seconds);
  screen::writeNowLine(context.screen, stamp, screen::NowRedraw::seconds);
  if (time.minutes == shown.minutes) return;
  shown.minutes = time.minutes;
  storage::putTwoDigits(stamp.subspan(minutesDigits), time.minutes);
  screen::writeNowLine(context.screen, stamp, screen::NowRedraw::minutes);
  if (time.hours == shown.hours) return;
  shown.hours = time.hours;
  // The hour (tens digit blank when 0) and, read after it, the date; minutes and seconds are the ones just
  // written, so the whole stamp is filled anew.
  storage::putTimeDate(stamp, time, bios.readRtcDate());
  screen::writeNowLine(context.screen, stamp, screen::NowRedraw::timeDate);
}

}  // namespace matching
