// The /E switch: the program's exit level.
#pragma once

#include "core/run_state.hpp"

namespace tavrel {

// Carries out the switch in word `index` (1-based) of the run's words.
void SetExitLevel(RunContext& run, int index);

}  // namespace tavrel
