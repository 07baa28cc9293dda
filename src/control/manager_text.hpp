#pragma once
// The manager's texts as CP866, written as UTF-8 literals and turned into CP866 while compiling.

#include "screen/cp866_text.hpp"

namespace control {

using screen::cp866;
using screen::Cp866Text;

}  // namespace control
