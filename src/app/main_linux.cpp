// The Linux program: builds the host kernel, takes the command tail from the
// arguments, runs, and ends with the run's exit status.
#include <string_view>
#include <vector>

#include "app/host_words.hpp"
#include "app/program_run.hpp"
#include "platform/host/argument_text.hpp"
#include "platform/host/log_trouble.hpp"
#include "platform/linux/linux_kernel.hpp"
#include "platform/linux/linux_path.hpp"

int main(int argc, char** argv) {
  tavrel::LinuxKernel kernel;
  // The words are read into memory too: a refusal there ends the run as
  // one in the run does.
  tavrel::EndProcessWhenMemoryIsRefused(kernel);
  // A lost entry is told on standard error, the log named by its host path,
  // and so is a program that cannot be started.
  tavrel::StandardErrorReporter reporter(kernel, "\n", &tavrel::HostPathShown);
  tavrel::StartsReported process(kernel, reporter);
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0),
                                                argv + argc);
  const tavrel::KernelRoles roles =
      tavrel::WithProcess(kernel.Roles(), process);
  const tavrel::HostWords words = tavrel::HostWordsFor(roles.limits);
  return tavrel::RunTavrel(roles, reporter, tavrel::JoinArguments(arguments),
                           &words);
}
