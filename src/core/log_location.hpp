// The /O switch: another log file, with an optional drive and directory.
#pragma once

#include "core/run_state.hpp"

namespace tavrel {

// Handles every /O word of the command tail, in order, before the log entry
// header is written; may change the run's LogFileName.
void ApplyLogLocation(RunContext& run);

}  // namespace tavrel
