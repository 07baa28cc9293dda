#pragma once
// The 80x25 text screen as a terminal user should see it when the run ends, as on DOS, where the program's
// last screen stays in front of the prompt: the rows in UTF-8 (CP866 decoded), each without its trailing
// blanks and with a line feed, the empty rows at the bottom left out. A blank screen gives nothing.

#include <string>

#include "platform/machine/conventional_memory.hpp"

namespace platform {

std::string textScreenForTerminal(const ConventionalMemory& memory);

}  // namespace platform
