// Test helper: runs a program and sends it a signal the moment a file
// grows, as a supervisor's stop can land in the middle of any write.
//
//   signal_on_growth FILE SIGNAL PROGRAM [ARGUMENTS...]
//
// Watches the size of FILE (missing counts as 0) without pause from the
// program's start; when it passes the size it had then, sends SIGNAL once.
// Ends as the program ended: its exit status, or 128 + N when signal N
// ended it; 125 when it cannot run it.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

off_t SizeOf(const char* path) {
  struct stat status {};
  return stat(path, &status) == 0 ? status.st_size : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 125;
  const char* file = argv[1];
  const int number = atoi(argv[2]);
  const off_t before = SizeOf(file);
  const pid_t child = fork();
  if (child < 0) return 125;
  if (child == 0) {
    execv(argv[3], argv + 3);
    _exit(125);
  }
  int status = 0;
  bool sent = false;
  for (;;) {
    const pid_t ended = waitpid(child, &status, sent ? 0 : WNOHANG);
    if (ended == child) break;
    if (ended < 0) return 125;
    if (!sent && SizeOf(file) > before) {
      kill(child, number);
      sent = true;
    }
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
