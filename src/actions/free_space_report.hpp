// The /A switch: the free space of a drive, on the screen and in the log.
#pragma once

#include "core/run_state.hpp"

namespace tavrel {

// Carries out the switch in word `index` (1-based) of the run's words.
void ReportFreeSpace(RunContext& run, int index);

}  // namespace tavrel
