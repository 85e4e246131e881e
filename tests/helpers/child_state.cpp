// Test child: reports what it inherited, one CR LF line each: the action of
// SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT, SIGTERM, SIGHUP and SIGCHLD ("default",
// "ignored" or "handled"), the numbers of the signals blocked, the
// descriptors above 2 that are open, the value of the environment variable
// TAVREL_PROBE and the working directory.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace {

std::string Action(int number) {
  struct sigaction action {};
  sigaction(number, nullptr, &action);
  if (action.sa_handler == SIG_DFL) return "default";
  if (action.sa_handler == SIG_IGN) return "ignored";
  return "handled";
}

}  // namespace

int main() {
  std::string out;
  for (const auto& [number, name] : {std::pair{SIGPIPE, "SIGPIPE"},
                                     {SIGXFSZ, "SIGXFSZ"},
                                     {SIGINT, "SIGINT"},
                                     {SIGQUIT, "SIGQUIT"},
                                     {SIGTERM, "SIGTERM"},
                                     {SIGHUP, "SIGHUP"},
                                     {SIGCHLD, "SIGCHLD"}}) {
    out += std::string(name) + " " + Action(number) + "\r\n";
  }
  sigset_t blocked;
  sigemptyset(&blocked);
  sigprocmask(SIG_BLOCK, nullptr, &blocked);
  out += "mask";
  for (int number = 1; number < NSIG; ++number) {
    if (sigismember(&blocked, number) == 1) {
      out += ' ';
      out += std::to_string(number);
    }
  }
  out += "\r\n";
  out += "descriptors";
  for (int fd = 3; fd < 256; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0) {
      out += ' ';
      out += std::to_string(fd);
    }
  }
  out += "\r\n";
  const char* probe = getenv("TAVREL_PROBE");
  out += "env ";
  out += probe != nullptr ? probe : "unset";
  out += "\r\n";
  char directory[PATH_MAX];
  out += "cwd ";
  out += getcwd(directory, sizeof directory) != nullptr ? directory : "?";
  out += "\r\n";
  return write(1, out.data(), out.size()) == static_cast<ssize_t>(out.size())
             ? 0
             : 1;
}
