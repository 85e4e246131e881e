// Runs the built program (or a helper) as a child process and captures
// what it wrote to standard output.
#pragma once

#include <functional>
#include <string>
#include <vector>

// BannerLine(), the line the program shows first.
#include "testing/banner.hpp"

namespace tavrel {

enum class StdoutKind {
  kPipe,        // captured
  kClosed,      // descriptor 1 closed
  kBrokenPipe,  // a pipe whose reading end is closed before the run
  kFile,        // redirected to `stdout_file`
};

struct RunOptions {
  std::string working_directory;  // empty: the test's own
  StdoutKind stdout_kind = StdoutKind::kPipe;
  std::string stdout_file;
  // Descriptors closed in the child before the program starts, besides
  // what stdout_kind does to descriptor 1.
  std::vector<int> closed_descriptors;
  // Run under this group and user id (set in the child); -1: unchanged.
  int group_id = -1;
  int user_id = -1;
  // Called in the child after the working directory and the descriptors
  // are set and before the user is changed and the program starts; it may
  // end the child with an exit code of its own.
  std::function<void()> in_child;
};

struct RunResult {
  int exit_code = -1;  // 0 to 255 for a normal end
  int signal = 0;      // the signal that ended it, or 0
  std::string output;  // standard output (kPipe only)
  std::string error;   // standard error
};

// Options for a run in `directory` with standard output captured.
RunOptions InDirectory(const std::string& directory);

// Runs `program` with `arguments` (argv[1...]) and waits for it.
RunResult RunBinary(const std::string& program,
                    const std::vector<std::string>& arguments,
                    const RunOptions& options = {});

// The built tavrel and the directory of the helper programs.
std::string TavrelBinary();
std::string HelperPath(const std::string& name);

}  // namespace tavrel
