#pragma once
// What a program of ours says on standard error: every line begins with the program's name ("orvanne: ...",
// "orvanne-listen: ..."), so that a line in a log or a terminal tells whose it is. The libraries under the
// host's audio (SDL, ALSA's library) are made to say their messages through the same writer, or nothing.

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Where a unit hands a notice (standard error through noticeToStandardError in the programs, a list in tests).
using NoticeSink = std::function<void(std::string_view message)>;

// The name the lines begin with; "orvanne" until a program sets its own. Set it first thing in main.
void setNoticePrefix(std::string_view programName);
const std::string& noticePrefix();

// Writes `message` to standard error, each of its lines as "NAME: line". One write, so that lines of two
// threads never mix.
void noticeToStandardError(std::string_view message);

// SDL's log messages go through noticeToStandardError (with "SDL: " after the prefix), ALSA's library says
// nothing. Call before SDL starts a subsystem; calling it again does nothing more.
void routeLibraryMessages();

}  // namespace platform
