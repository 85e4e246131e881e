// The Windows program: builds the host kernel, takes the command tail from
// the process's own command line, runs, and ends with the run's exit status.
#include "app/host_words.hpp"
#include "app/program_run.hpp"
#include "platform/host/log_trouble.hpp"
#include "platform/win32/win32_kernel.hpp"

int main() {
  tavrel::Win32Kernel kernel;
  // The command line is read into memory too: a refusal there ends the
  // run as one in the run does.
  tavrel::EndProcessWhenMemoryIsRefused(kernel);
  // A lost entry is told on standard error, and so is a program that
  // cannot be started.
  tavrel::StandardErrorReporter reporter(kernel, "\r\n");
  tavrel::StartsReported process(kernel, reporter);
  const tavrel::KernelRoles roles =
      tavrel::WithProcess(kernel.Roles(), process);
  const tavrel::HostWords words = tavrel::HostWordsFor(roles.limits);
  return tavrel::RunTavrel(roles, reporter, kernel.ProcessCommandTail(),
                           &words);
}
