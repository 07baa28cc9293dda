#pragma once
// What every program's --version prints after its name: the release, and, when the build was made from a git
// checkout, git's description of that checkout in parentheses, such as "6.1.0 (v6.1.0-12-g940c6ac-dirty)".
// The build writes the definition anew only when the description changes.

namespace version {

extern const char* const description;

}  // namespace version
