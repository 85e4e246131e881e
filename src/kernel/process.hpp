// The process role: child programs, the user's break, the critical-error
// vector, and the end of the process.
#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/dos_types.hpp"

namespace tavrel {

class Process {
 public:
  // Loads and runs a program file by name with a DOS-style argument text
  // and waits for it (functions 4B00h and 4Dh). The value is the child's
  // exit code: 0 to 255 from a DOS child; a host reports its own wider codes
  // (128 + N for a POSIX child killed by signal N, 32-bit Windows codes).
  // `end_line_start` is the start of the line that reports the child's
  // end, up to its code ("Returned from File :X with ERRORCODE "), for a
  // kernel that may have to end the process when the child is done (DOS,
  // where the program's image may not come back): it then writes the line,
  // with the code, to the log and the screen itself before it ends the
  // process. A kernel whose image always comes back ignores it.
  virtual DosResult<std::int64_t> Exec(std::string_view program_name,
                                       std::string_view argument_text,
                                       std::string_view end_line_start) = 0;
  // True once the user asked to stop the run (Ctrl-C or Ctrl-Break, where
  // the kernel takes them itself: DOS). The run then ends at its next line
  // boundary. A host whose system ends the process on its own never says
  // so.
  virtual bool BreakRequested() = 0;
  // Holds (true) or lets through again (false) whatever the system would
  // end the process with meanwhile (a host's signals: a stop, a hangup, a
  // timer; Windows' console events), so that the process ends, if it
  // must, after the write in hand and never in it. While held, a signal
  // waits (blocked, not ignored); letting through puts back exactly what
  // was in force before. Holding again what is held, or letting through
  // what is not, changes nothing. A system whose stops the program takes
  // itself (DOS: BreakRequested) has nothing to hold.
  virtual void HoldSignals(bool) {}
  // The critical-error vector (interrupt 24h) in force, and a new one.
  virtual CriticalErrorVector GetCriticalErrorVector() = 0;
  virtual void SetCriticalErrorVector(CriticalErrorVector vector) = 0;
  // Ends the process at once with `status` (function 4Ch). Only for a run
  // that cannot go on (the memory for its own fixed-size work refused, the
  // user's break); a run ends normally by returning its exit status.
  [[noreturn]] virtual void EndProcess(std::uint8_t status) = 0;

 protected:
  ~Process() = default;
};

}  // namespace tavrel
