// Test child: does what an interrupt key at the terminal does to the
// foreground programs: sends SIGINT to its parent and then ends itself by
// the same signal.
#include <signal.h>
#include <unistd.h>

int main() {
  kill(getppid(), SIGINT);
  signal(SIGINT, SIG_DFL);
  kill(getpid(), SIGINT);
  pause();
  return 1;
}
