#include "run_binary.hpp"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace tavrel {

std::string TavrelBinary() { return TAVREL_BINARY; }

std::string HelperPath(const std::string& name) {
  return std::string(TAVREL_HELPERS_DIR) + "/" + name;
}

RunOptions InDirectory(const std::string& directory) {
  RunOptions options;
  options.working_directory = directory;
  return options;
}

RunResult RunBinary(const std::string& program,
                    const std::vector<std::string>& arguments,
                    const RunOptions& options) {
  int out[2];
  if (::pipe(out) != 0) std::abort();
  if (options.stdout_kind == StdoutKind::kBrokenPipe) {
    ::close(out[0]);
    out[0] = -1;
  }
  // Made before the fork: the child allocates nothing (it may be under a
  // memory limit by then, or a copy of a process with other threads).
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  // Standard error goes to a file of its own, read after the end: the
  // program writes little there, and two pipes could fill in turn.
  std::FILE* error_file = std::tmpfile();
  if (error_file == nullptr) std::abort();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(::fileno(error_file), 2);
    ::close(::fileno(error_file));
    if (!options.working_directory.empty() &&
        ::chdir(options.working_directory.c_str()) != 0) {
      ::_exit(126);
    }
    switch (options.stdout_kind) {
      case StdoutKind::kPipe:
      case StdoutKind::kBrokenPipe:
        ::dup2(out[1], 1);
        break;
      case StdoutKind::kClosed:
        ::close(1);
        break;
      case StdoutKind::kFile: {
        const int fd = ::open(options.stdout_file.c_str(),
                              O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::close(fd);
        break;
      }
    }
    if (out[0] >= 0) ::close(out[0]);
    ::close(out[1]);
    for (int fd : options.closed_descriptors) ::close(fd);
    if (options.in_child) options.in_child();
    if (options.group_id >= 0 && ::setgroups(0, nullptr) != 0) ::_exit(126);
    if (options.group_id >= 0 && ::setgid(options.group_id) != 0) ::_exit(126);
    if (options.user_id >= 0 && ::setuid(options.user_id) != 0) ::_exit(126);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  RunResult result;
  if (out[0] >= 0) {
    char buffer[4096];
    ssize_t count;
    while ((count = ::read(out[0], buffer, sizeof buffer)) > 0) {
      result.output.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(out[0]);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::rewind(error_file);
  char piece[4096];
  std::size_t got;
  while ((got = std::fread(piece, 1, sizeof piece, error_file)) > 0) {
    result.error.append(piece, got);
  }
  std::fclose(error_file);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace tavrel
