#pragma once
// A whole listening run: settings, patterns, the input, the audio loop and the outputs, until a signal stops
// it or a file input ends. Returns the exit status (exit_status.hpp).

#include <cstdio>

#include "listen/listen_settings.hpp"

namespace listening {

// Events go to `out`; notices to standard error.
int runListener(const Command& command, std::FILE* out);

}  // namespace listening
