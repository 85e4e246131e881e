// The banner line every run shows first, as the tests expect it: its text
// written out, with the release's version as the program has it.
#pragma once

#include <string>

#include "core/run_state.hpp"

namespace tavrel {

// The banner line with its CR LF.
inline std::string BannerLine() {
  return "TAVREL " + std::string(RunState::Version) +
         " - logs batch-file runs. Free software by the TAVREL "
         "developers.\r\n";
}

}  // namespace tavrel
