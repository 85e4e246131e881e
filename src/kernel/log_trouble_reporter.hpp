// The word to the user about a run's log entry that does not reach its
// log, and about a program that could not be started. Not a system
// service, so no kernel gives it: each program's main hands a reporter in
// (a host's writes one line to standard error; the DOS program's says
// nothing, its handle 2 being the screen itself, which the shell cannot
// redirect).
#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/dos_types.hpp"

namespace tavrel {

// Why a run's log entry, or the rest of it, does not reach the log, as the
// log channel tells the user of it.
struct LogTrouble {
  enum class Kind : std::uint8_t {
    kNotOpened,       // the log could not be opened: no line reaches it
    kNotWritten,      // a write failed or was cut short: no line is in the log
    kRestNotWritten,  // the same after earlier lines reached the log
    kWordRefused,     // an /O word was refused: the entry goes to `log_name`
    // A program of /R or /N could not be started (the log says so with its
    // code): `word` is the command text, `reason` the system's answer.
    kNotStarted,
  };
  Kind kind = Kind::kNotOpened;
  std::string_view log_name;          // the log, as the run names it
  DosError reason = DosError::kNone;  // what the system answered
  // With kLockViolation: another run held the lock past the bound, and the
  // log lies where appends are not atomic (a network share), so nothing
  // is written without the lock.
  bool appends_not_atomic = false;
  std::string_view word;  // kWordRefused: the refused word (kNotStarted ...)
};

class LogTroubleReporter {
 public:
  // Tells the user, apart from the screen's lines, of the trouble.
  virtual void ReportLogTrouble(const LogTrouble& trouble) = 0;

 protected:
  ~LogTroubleReporter() = default;
};

}  // namespace tavrel
