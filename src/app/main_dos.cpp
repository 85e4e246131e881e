// The DOS program: builds the INT 21h kernel, takes the command tail from
// the program segment prefix, runs, and ends with the run's exit code.
#include "app/program_run.hpp"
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
  SilentReporter reporter;
  return tavrel::RunTavrel(kernel.Roles(), reporter,
                           tavrel::Int21Kernel::ProcessCommandTail());
}
