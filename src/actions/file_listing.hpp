// The /D switch: the files that match a specification, with sizes, dates and
// times.
#pragma once

#include "core/run_state.hpp"

namespace tavrel {

// Carries out the switch in word `index` (1-based) of the run's words.
void ReportMatchingFiles(RunContext& run, int index);

}  // namespace tavrel
