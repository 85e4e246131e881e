// The DOS program: builds the INT 21h kernel, takes the command tail from
// the program segment prefix, reads in the overlay when the tail may hold
// a switch, runs, and ends with the run's exit code.
#include "app/program_run.hpp"
#include "core/command_line.hpp"
#include "kernel/log_trouble_reporter.hpp"
#include "platform/dos/int21_kernel.hpp"

namespace {

// Says nothing of a lost entry: a DOS program's handle 2 is the screen, and
// the shell cannot redirect it away from the lines the run shows.
class SilentReporter final : public tavrel::LogTroubleReporter {
 public:
  void ReportLogTrouble(const tavrel::LogTrouble&) override {}
};

}  // namespace

int main() {
  tavrel::Int21Kernel kernel;
  const std::string_view tail = tavrel::Int21Kernel::ProcessCommandTail();
  // The code that only switches run is read from the program's file first;
  // a file that lost it (changed since DOS loaded it, or its drive gone)
  // could not run them, and says so.
  if (tavrel::MayHoldSwitches(tail) && !kernel.LoadOverlay()) {
    kernel.Write(tavrel::kStandardOutput,
                 "TAVREL cannot read the rest of TAVREL.EXE\r\n");
    return 255;
  }
  SilentReporter reporter;
  return tavrel::RunTavrel(kernel.Roles(), reporter, tail);
}
