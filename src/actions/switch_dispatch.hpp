// Routes every switch word of the command tail to its action.
#pragma once

#include "core/run_state.hpp"

namespace tavrel {

// Walks the words in order and runs one action for each switch word, up to
// and including the first word that runs a child program.
void DispatchSwitches(RunContext& run);

// The number of the first word that runs a child program (/R or /N): the
// words after it are the child's command line and never switches of this
// run. ArgCount + 1 when there is none.
int FirstChildCommandWord(const RunState& state);

}  // namespace tavrel
