// The /O switch: another log file, with an optional drive and directory.
#pragma once

#include <string>

#include "core/run_state.hpp"

namespace tavrel {

// Handles every /O word of the command tail, in order, before the log entry
// header is written. Each word that names a drive and a directory which
// both check out replaces the run's LogFileName, so the last such word
// wins; a word that does not check out changes nothing, and the user is
// told of it (the run's reporter), with the log that stays.
void ApplyLogLocation(RunContext& run);

// Takes word `index` (1-based) apart into the run's LogLocation, starting
// from empty parts and flags: drive, directory and file name, with the
// current drive and its current directory filled in where the word gives
// none, then checks the drive and the directory. A word of 3 characters or
// fewer leaves everything empty. "\" and "/" both separate directories.
// Changes no current drive or directory.
void ParseLogLocation(RunContext& run, int index);

// Sets `log_file_name` to drive + ":" + directory + "\" + file when both
// checks of the location passed; leaves it alone otherwise.
void ComposeLogFileName(const LogLocation& location,
                        std::string& log_file_name);

}  // namespace tavrel
