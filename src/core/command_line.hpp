// The command tail and its words.
#pragma once

#include <string_view>

#include "core/run_state.hpp"

namespace tavrel {

// The command tail as the run keeps it: leading blanks and tabs removed,
// everything else byte for byte.
std::string_view TrimCommandTail(std::string_view tail);

// Splits the command tail into words at blanks and tabs (nothing else
// separates; quotes group nothing), filling slots 1 to at most `max_args` of
// the list and setting `arg_count`. Each word remembers where it starts in
// the tail. A word past the last slot, and everything after it, is dropped.
void SplitCommandLine(std::string_view command_tail,
                      ArgumentList& argument_list, int max_args,
                      int& arg_count);

}  // namespace tavrel
