// Test child: writes COUNT lines "TAG line I" (I from 1), each ended by
// CR LF and in one write of its own, on standard output, pausing PAUSE_MS
// milliseconds before each line; then ends with exit code CODE.
// Usage: screen_lines TAG COUNT PAUSE_MS CODE
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <string>

int main(int argc, char** argv) {
  if (argc < 5) return 100;
  const int count = atoi(argv[2]);
  const long pause_ms = atol(argv[3]);
  for (int i = 1; i <= count; ++i) {
    if (pause_ms > 0) {
      struct timespec pause = {pause_ms / 1000, pause_ms % 1000 * 1000000};
      nanosleep(&pause, nullptr);
    }
    const std::string line =
        std::string(argv[1]) + " line " + std::to_string(i) + "\r\n";
    if (write(1, line.data(), line.size()) < 0) return 101;
  }
  return atoi(argv[4]);
}
