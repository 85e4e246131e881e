#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>

#include "platform/linux/linux_kernel.hpp"
#include "testing/temp_dir.hpp"

namespace tavrel {
namespace {

void SetAction(int number, void (*handler)(int), struct sigaction* saved) {
  struct sigaction action {};
  action.sa_handler = handler;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(number, &action, saved);
}

void (*ActionOf(int number))(int) {
  struct sigaction action {};
  ::sigaction(number, nullptr, &action);
  return action.sa_handler;
}

// A process that ignores SIGCHLD would have its children reaped unseen; the
// child's exit code must still come back, and every action is put back.
TEST(LinuxExecTest, ExitCodeComesBackWhenSigchldIsIgnored) {
  TempDir dir;
  const std::string script = dir.WriteFile("seven", "#!/bin/sh\nexit 7\n");
  ::chmod(script.c_str(), 0755);
  struct sigaction saved_child {};
  SetAction(SIGCHLD, SIG_IGN, &saved_child);
  LinuxKernel kernel;
  const DosResult<std::int64_t> run = kernel.Exec(script, "", "");
  EXPECT_EQ(ActionOf(SIGCHLD), SIG_IGN);
  EXPECT_EQ(ActionOf(SIGINT), SIG_DFL);
  EXPECT_EQ(ActionOf(SIGQUIT), SIG_DFL);
  ::sigaction(SIGCHLD, &saved_child, nullptr);
  EXPECT_EQ(run.error, DosError::kNone);
  EXPECT_EQ(run.value, 7);
}

}  // namespace
}  // namespace tavrel
