// The /R and /N switches: run another program and log how it ended.
#pragma once

#include "core/run_state.hpp"

namespace tavrel {

// The two forms of the action: /R hands the child's exit code on as the
// run's exit level, /N only logs it.
enum class RunForm { kKeepExitCode, kLogOnly };

// Runs the command given by word `index` (1-based) and the rest of the
// command tail after it, with its "Execute File" and "Returned from File"
// lines.
void RunAndLog(RunContext& run, int index, RunForm form);

}  // namespace tavrel
