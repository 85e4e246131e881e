// Routes every switch word of the command tail to its action.
#pragma once

#include "core/run_state.hpp"

namespace tavrel {

// Walks the words in order and runs one action for each switch word, up to
// and including the first word that runs a child program.
void DispatchSwitches(RunContext& run);

}  // namespace tavrel
