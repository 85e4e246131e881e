// Runs the built program (or a helper) as a child process and captures
// what it wrote to standard output.
#pragma once

#include <string>
#include <vector>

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
};

struct RunResult {
  int exit_code = -1;  // 0 to 255 for a normal end
  int signal = 0;      // the signal that ended it, or 0
  std::string output;  // standard output (kPipe only)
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

// The banner line the program shows first.
std::string BannerLine();

}  // namespace tavrel
