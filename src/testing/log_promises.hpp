// What the program promises about its log whatever a call of the system
// does, checked on what a run left behind: the run under a fault against
// the same run without one.
//
// - The log holds whole lines only: CR LF ends every line the run added,
//   none is cut, and nothing is glued onto a line that another left
//   unfinished (the entry then starts with a line break of its own).
// - Nothing in the log before its trailing Ctrl-Z bytes changes.
// - The log holds the whole entry, and the user was told of nothing; or
//   the entry's first lines, and the user was told once that the rest is
//   not in the log; or nothing new, and the user was told once. A close
//   of the log that fails (a share that reports a write error only then)
//   is told once, whatever the log holds.
// - The exit status is the run's own, the screen shows every line (unless
//   the fault hit a screen write), no handle is left open, and no critical
//   error went to the system (which would have asked the user).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "testing/log_trouble_record.hpp"

namespace tavrel {

// What one run left behind.
struct RunOutcome {
  int exit_code = -1;
  // Everything written to standard output. Its lines after the banner are
  // the run's entry (no scenario's child writes to the screen).
  std::string screen;
  // The log's bytes after the run (for a pipe: what came through it).
  std::string log;
  std::vector<LogTroubleRecord::Entry> troubles;
  int open_handles = 0;  // handles open after the run
  int unguarded_critical_errors = 0;
};

// How a run under a fault is checked.
struct PromiseCheck {
  std::string_view old_log;  // the log's bytes before the run
  // The run cannot read the log (the user may write it, not read it): its
  // entry goes after whatever the log ends in, Ctrl-Z bytes included.
  bool end_unseen = false;
  // The fault hit a write to the screen, which then lacks what it lost.
  bool screen_hit = false;
  // The fault hit the log's close: the user may be told (once) of a whole
  // entry; an interruption there is no failure.
  bool close_hit = false;
  // The fault may not show at all (an interruption the kernel retries):
  // the log as without it, and nothing told.
  bool unseen = false;
};

// The first promise that `run` broke against `plain`, the run without a
// fault; empty when all of them held. A line that reads as a date and a
// time matches any other such line (a host's clock moves on between runs).
std::string BrokenPromise(const PromiseCheck& check, const RunOutcome& plain,
                          const RunOutcome& run);

}  // namespace tavrel
