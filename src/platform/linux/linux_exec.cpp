// Child programs on the Linux host: started with a vfork-style clone and
// execve, never through a shell and never searched for along PATH.
#include <errno.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/host/argument_text.hpp"
#include "platform/linux/linux_kernel.hpp"
#include "platform/linux/linux_path.hpp"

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

// Signals whose action the child must have set back before its exec.
struct ChildSignalList {
  int numbers[7] = {};
  int count = 0;

  void Add(int number) { numbers[count++] = number; }
};

// The child being waited for, for the handler that passes a signal on.
volatile sig_atomic_t running_child = 0;
// A signal to pass on that came when there was no child to take it.
volatile sig_atomic_t signal_unclaimed = 0;

void PassOnToChild(int signal_number) {
  const pid_t child = running_child;
  if (child > 0) {
    ::kill(child, signal_number);
  } else {
    signal_unclaimed = signal_number;
  }
}

// While a child runs:
// - An interrupt or quit key at the terminal is meant for the child: this
//   process ignores SIGINT and SIGQUIT until the child has ended, so it can
//   still log how the child ended (as system() does).
// - A request to end (SIGTERM, SIGHUP) is passed on to the child, and this
//   process waits for it and logs its end; the child would otherwise run on
//   orphaned, and the entry lose its last line. A signal the caller had
//   ignored stays ignored.
// - An ignored SIGCHLD would make the system reap the child unseen, so it
//   is given its default action meanwhile (and ignored again in the child).
// Everything is put back on leaving. The child starts with the signal mask
// and the dispositions the caller gave this process.
class ChildSignals {
 public:
  explicit ChildSignals(const CallerSignals& caller) : caller_(caller) {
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
    // Held back until the child's number is known, so none is lost.
    sigset_t pass_on;
    ::sigemptyset(&pass_on);
    ::sigaddset(&pass_on, SIGTERM);
    ::sigaddset(&pass_on, SIGHUP);
    ::sigprocmask(SIG_BLOCK, &pass_on, &saved_mask_);
    struct sigaction forward {};
    forward.sa_handler = &PassOnToChild;
    ::sigemptyset(&forward.sa_mask);
    for (int i = 0; i < 2; ++i) {
      ::sigaction(kPassedOn[i], nullptr, &saved_pass_on_[i]);
      if (saved_pass_on_[i].sa_handler != SIG_IGN) {
        ::sigaction(kPassedOn[i], &forward, nullptr);
      }
    }
    signal_unclaimed = 0;
  }
  ~ChildSignals() {
    running_child = 0;
    ::sigaction(SIGINT, &saved_interrupt_, nullptr);
    ::sigaction(SIGQUIT, &saved_quit_, nullptr);
    ::sigaction(SIGCHLD, &saved_child_, nullptr);
    for (int i = 0; i < 2; ++i) {
      ::sigaction(kPassedOn[i], &saved_pass_on_[i], nullptr);
    }
    ::sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
    // One that came with no child to take it is this process's own.
    if (signal_unclaimed != 0) ::raise(signal_unclaimed);
  }
  ChildSignals(const ChildSignals&) = delete;
  ChildSignals& operator=(const ChildSignals&) = delete;

  // From now on signals to pass on go to `child`.
  void Started(pid_t child) {
    running_child = child;
    ::sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
  }

  // The signal mask the child starts with: the caller's.
  const sigset_t& ChildMask() const { return caller_.mask; }

  // The signals the child must get with their default action: those this
  // process ignores or handles for itself, unless the caller had them
  // ignored already (an ignored signal stays ignored through exec). Every
  // signal this process has a handler for is among them.
  ChildSignalList ChildDefaults() const {
    ChildSignalList list;
    if (saved_interrupt_.sa_handler != SIG_IGN) list.Add(SIGINT);
    if (saved_quit_.sa_handler != SIG_IGN) list.Add(SIGQUIT);
    for (int i = 0; i < 2; ++i) {
      if (saved_pass_on_[i].sa_handler != SIG_IGN) list.Add(kPassedOn[i]);
    }
    return list;
  }

  // The signals the child must ignore again: those the caller ignored and
  // this process gave their default action meanwhile.
  ChildSignalList ChildIgnored() const {
    ChildSignalList list;
    if (saved_child_.sa_handler == SIG_IGN) list.Add(SIGCHLD);
    return list;
  }

 private:
  static constexpr int kPassedOn[2] = {SIGTERM, SIGHUP};

  const CallerSignals& caller_;
  struct sigaction saved_interrupt_ {};
  struct sigaction saved_quit_ {};
  struct sigaction saved_child_ {};
  struct sigaction saved_pass_on_[2]{};
  sigset_t saved_mask_{};
};

// What the child needs between its start and its exec.
struct ChildStart {
  const char* path;
  char* const* argv;
  ChildSignalList defaults;
  ChildSignalList ignored;
  const sigset_t* mask;
  // The exec's errno, set by the child when the exec fails.
  volatile int error;
};

// The child's side of the start, run in this process's memory on a stack of
// its own until the exec: system calls only, nothing that allocates and
// nothing that is not async-signal-safe. Every signal is blocked when it
// begins, and no handler of this process may run here, so each signal with
// a handler gets its default action before the caller's mask is put back.
int ExecChild(void* data) {
  ChildStart& start = *static_cast<ChildStart*>(data);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  ::sigemptyset(&standard.sa_mask);
  for (int i = 0; i < start.defaults.count; ++i) {
    ::sigaction(start.defaults.numbers[i], &standard, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigemptyset(&ignore.sa_mask);
  for (int i = 0; i < start.ignored.count; ++i) {
    ::sigaction(start.ignored.numbers[i], &ignore, nullptr);
  }
  ::sigprocmask(SIG_SETMASK, start.mask, nullptr);
  ::execve(start.path, start.argv, environ);
  start.error = errno;
  ::_exit(127);
}

// Starts the child as posix_spawn does, without the 64 signal resets it
// makes in every child: a clone sharing this process's memory, which waits
// until the child has exec'd or ended. Gives the child's process id, or
// minus the errno of a failed start (a child that could not exec is
// reaped).
pid_t StartChild(ChildStart& start) {
  // The child's stack. One is enough: a run starts one child at a time,
  // and this process is held until the child has left it.
  alignas(16) static char stack[32 * 1024];
  sigset_t all;
  sigset_t before;
  ::sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &before);
  const pid_t child = ::clone(&ExecChild, stack + sizeof stack,
                              CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
  const int clone_error = errno;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  if (child < 0) return -clone_error;
  if (start.error != 0) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return -start.error;
  }
  return child;
}

// The exit status of a child as the program reports it: the code it gave,
// or 128 + N when signal N ended it (as shells report it).
std::int64_t ExitCodeOf(int status) {
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace

DosResult<std::int64_t> LinuxKernel::Exec(std::string_view program_name,
                                          std::string_view argument_text,
                                          std::string_view) {
  if (program_name.empty()) return {DosError::kFileNotFound, 0};
  // The child starts with the caller's SIGALRM and timer, never the lock
  // wait's, and with its standard handles open.
  EndLockWait();
  FillClosedStandardDescriptors();
  // The name is read as the arguments are: a quote typed in it stands in
  // the tail as \".
  const std::string name = ReadArgumentWord(program_name);
  std::optional<std::string> host_path = ToHostPath(name);
  if (!host_path) return {DosError::kPathNotFound, 0};
  // A bare name is a file in the current directory, never one found along
  // PATH.
  if (host_path->find('/') == std::string::npos) host_path->insert(0, "./");

  const std::vector<std::string> arguments = SplitArgumentText(argument_text);
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(name.c_str()));
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);

  ChildSignals signals(caller_signals_);
  // The child inherits the environment, the working directory and every
  // descriptor not marked close-on-exec (the standard handles; the log is
  // marked). A failure to start comes back as the result, never as an exit
  // status of the child.
  ChildStart start{host_path->c_str(),      argv.data(),
                   signals.ChildDefaults(), signals.ChildIgnored(),
                   &signals.ChildMask(),    0};
  const pid_t child = StartChild(start);
  if (child < 0) return {StartError(-child, *host_path), 0};
  signals.Started(child);

  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return {DosErrorFromErrno(errno), 0};
  }
  return {DosError::kNone, ExitCodeOf(status)};
}

}  // namespace tavrel
