#pragma once
// The bars that stand at row 45, columns 45..74, while a pattern is recorded or played: 30 steps of a tenth of
// a second through the BIOS wait, each followed by emptying the keyboard buffer, so that keys typed meanwhile
// are dropped.

#include <cstdint>
#include <functional>

#include "screen/screen_state.hpp"

namespace screen {

constexpr uint8_t progressRow = 45;
constexpr uint8_t progressColumn = 45;
constexpr uint8_t progressSteps = 30;
constexpr uint32_t progressStepMicroseconds = 99999;
// The wait service fails at once when it cannot wait (a wait already running, or a call from an interrupt
// handler, where no time passes); a step calls it at most this many times and then goes on without waiting.
constexpr uint8_t progressWaitAttempts = 16;

// 3 s: the recording's length.
void showRecordProgress(const ScreenState& screen);
// The same bar, ending as soon as `playbackFinished` tells that the playback transfer has completed.
void showPlaybackProgress(const ScreenState& screen, const std::function<bool()>& playbackFinished);

}  // namespace screen
