// Child programs on the POSIX host: started with posix_spawn, never through
// a shell and never searched for along PATH.
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/argument_text.hpp"
#include "platform/posix_kernel.hpp"
#include "platform/posix_path.hpp"

extern char** environ;

namespace tavrel {
namespace {

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// The DOS error for a program that could not be started. ENOENT means a
// missing file, a missing directory on the way to it, or (for a file that is
// there) a missing interpreter, which makes the file unloadable.
DosError StartError(int error_number, const std::string& host_path) {
  switch (error_number) {
    case ENOENT: {
      if (Exists(host_path)) return DosError::kBadFormat;
      const std::size_t slash = host_path.find_last_of('/');
      const std::string directory =
          slash == 0 ? "/" : host_path.substr(0, slash);
      return IsDirectory(directory) ? DosError::kFileNotFound
                                    : DosError::kPathNotFound;
    }
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return DosError::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return DosError::kAccessDenied;
    case ENOMEM:
    case EAGAIN:
      return DosError::kNotEnoughMemory;
    case E2BIG:
      // The arguments do not fit what the system takes, as with a DOS
      // argument text past its limit.
      return DosError::kInvalidData;
    case ENOEXEC:
    case EINVAL:
    case ELIBBAD:
      return DosError::kBadFormat;
    default:
      return DosErrorFromErrno(error_number);
  }
}

// While a child runs, an interrupt or quit key at the terminal is meant for
// the child: this process ignores SIGINT and SIGQUIT until the child has
// ended, so it can still log how the child ended (as system() does). An
// ignored SIGCHLD would make the system reap the child unseen, so it is
// given its default action meanwhile. Everything is put back on leaving.
class ChildSignals {
 public:
  ChildSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &saved_interrupt_);
    ::sigaction(SIGQUIT, &ignore, &saved_quit_);
    ::sigaction(SIGCHLD, nullptr, &saved_child_);
    if (saved_child_.sa_handler == SIG_IGN) {
      struct sigaction standard {};
      standard.sa_handler = SIG_DFL;
      ::sigemptyset(&standard.sa_mask);
      ::sigaction(SIGCHLD, &standard, nullptr);
    }
  }
  ~ChildSignals() {
    ::sigaction(SIGINT, &saved_interrupt_, nullptr);
    ::sigaction(SIGQUIT, &saved_quit_, nullptr);
    ::sigaction(SIGCHLD, &saved_child_, nullptr);
  }
  ChildSignals(const ChildSignals&) = delete;
  ChildSignals& operator=(const ChildSignals&) = delete;

  // The signals the child must get with their default action: SIGPIPE and
  // SIGXFSZ, which this process ignores for itself, and SIGINT and SIGQUIT
  // unless they were already ignored when this process was started.
  void ChildDefaults(sigset_t& set) const {
    ::sigemptyset(&set);
    ::sigaddset(&set, SIGPIPE);
    ::sigaddset(&set, SIGXFSZ);
    if (saved_interrupt_.sa_handler != SIG_IGN) ::sigaddset(&set, SIGINT);
    if (saved_quit_.sa_handler != SIG_IGN) ::sigaddset(&set, SIGQUIT);
  }

 private:
  struct sigaction saved_interrupt_ {};
  struct sigaction saved_quit_ {};
  struct sigaction saved_child_ {};
};

// The exit status of a child as the program reports it: the code it gave,
// or 128 + N when signal N ended it (as shells report it).
std::int64_t ExitCodeOf(int status) {
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace

DosResult<std::int64_t> PosixKernel::Exec(std::string_view program_name,
                                          std::string_view argument_text) {
  if (program_name.empty()) return {DosError::kFileNotFound, 0};
  std::optional<std::string> host_path = ToHostPath(program_name);
  if (!host_path) return {DosError::kPathNotFound, 0};
  // A bare name is a file in the current directory, never one found along
  // PATH.
  if (host_path->find('/') == std::string::npos) host_path->insert(0, "./");

  const std::string name(program_name);
  const std::vector<std::string> arguments = SplitArgumentText(argument_text);
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(name.c_str()));
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);

  ChildSignals signals;
  posix_spawnattr_t attributes;
  if (::posix_spawnattr_init(&attributes) != 0) {
    return {DosError::kNotEnoughMemory, 0};
  }
  sigset_t defaults;
  signals.ChildDefaults(defaults);
  sigset_t no_signals;
  ::sigemptyset(&no_signals);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  ::posix_spawnattr_setsigmask(&attributes, &no_signals);
  ::posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t child = 0;
  // The child inherits the environment, the working directory and every
  // descriptor not marked close-on-exec (the standard handles; the log is
  // marked). A failure to start comes back as the result, never as an exit
  // status of the child.
  const int started = ::posix_spawn(&child, host_path->c_str(), nullptr,
                                    &attributes, argv.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  if (started != 0) return {StartError(started, *host_path), 0};

  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return {DosErrorFromErrno(errno), 0};
  }
  return {DosError::kNone, ExitCodeOf(status)};
}

}  // namespace tavrel
