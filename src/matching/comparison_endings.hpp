#pragma once
// The two ways comparison mode ends the program: the file error exit of control, and the Auto-Exit on a
// coincidence with the pattern's number as return code. Neither returns.

#include <cstdint>

#include "matching/comparison_state.hpp"

namespace matching {

// A DOS file operation failed or a write fell short: control's file error exit. The run's table is left
// without its Finish entry, also when a close request comes during the exit's wait for a key.
[[noreturn]] void failFileOperation(ComparisonContext& context);

// Timer restored, the Finish entry, the card stopped, the text screen with the two messages, the card's
// vector restored and the end with the pattern number (1..255). The mixer stays as the program last set it.
// A failing Finish entry ends through the file error exit instead, with return code 0.
[[noreturn]] void autoExit(ComparisonContext& context, uint8_t patternNumber);

}  // namespace matching
