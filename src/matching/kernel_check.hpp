#pragma once
// A kernel's check of itself at first use. Each vector kernel is written for an instruction set that the
// machines it is built and tested on may lack, so before it serves it is run beside the portable kernel on a
// few blocks of pseudo-random bits (all twelve channels, the three lengths and a short one): a kernel that gives
// other figures on this processor is not used.

#include "matching/correlation_kernels.hpp"

namespace matching::kernels {

using KernelFunction = void (*)(const KernelJob& job, MatchChannels& channels);

// True when `kernel` gives the portable kernel's figures on every check block.
bool agreesWithPortable(KernelFunction kernel);

}  // namespace matching::kernels
