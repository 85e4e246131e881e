// Test child: ends itself with the signal whose number is its first
// argument.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const int number = atoi(argv[1]);
  signal(number, SIG_DFL);
  kill(getpid(), number);
  pause();
  return 1;
}
