#pragma once
// The listener's exit statuses. They follow the BSD convention of <sysexits.h>, so no status means a pattern
// number as the DOS program's Auto-Exit does: orvanne-listen never ends because of what it heard.

namespace listening {

inline constexpr int stoppedStatus = 0;        // stopped by SIGTERM or SIGINT, or a file input ended
inline constexpr int usageStatus = 64;         // a bad option or setting
inline constexpr int noPatternsStatus = 66;    // the patterns directory cannot be read or holds no usable pattern
inline constexpr int noDeviceStatus = 69;      // the named capture device is not there, or an input file is unreadable
inline constexpr int softwareStatus = 70;      // an internal failure (a library refused to start)
inline constexpr int cannotCreateStatus = 73;  // the journal or the clips directory cannot be written
inline constexpr int refusedStatus = 77;       // the broker refused the user name or password
inline constexpr int configStatus = 78;        // the config file is missing or does not parse

}  // namespace listening
