// Whole runs of the program against the fake DOS machine, for tests that
// check the lines an entry ends with and the exit status.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/program_run.hpp"
#include "testing/fake_kernel.hpp"

namespace tavrel {

// What one run left behind, each line without its CR LF.
struct WholeRun {
  int exit_code = -1;
  // The screen after the banner and the three header lines.
  std::vector<std::string> screen;
  // The log entry after its three header lines.
  std::vector<std::string> log;
};

// RunTavrel on the fake machine: its roles, and its record of log trouble
// (FakeKernel::trouble_record) as the reporter.
std::uint8_t RunTavrel(FakeKernel& machine, std::string_view command_tail,
                       const HostWords* host_words = nullptr);

// Runs the program on `command_tail` with the log at its default place,
// C:\TAVREL.LOG, the machine's current directory being the root of C:.
WholeRun RunWhole(FakeKernel& kernel, std::string_view command_tail);

// `text` cut at every CR LF; an unfinished last line is kept as it is.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace tavrel
