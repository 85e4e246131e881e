// Test child: writes its process id to the file named by its first argument
// and then waits to be killed. After 30 seconds its alarm ends it (signal
// SIGALRM), so that a test that fails to kill it does not hang.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  const std::string pid = std::to_string(getpid());
  const std::string part = std::string(argv[1]) + ".part";
  const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || write(fd, pid.data(), pid.size()) < 0) return 101;
  close(fd);
  // The name appears only once the whole number is in the file.
  if (rename(part.c_str(), argv[1]) != 0) return 102;
  alarm(30);
  for (;;) pause();
}
