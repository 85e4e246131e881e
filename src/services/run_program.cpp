#include "services/run_program.hpp"

namespace tavrel {
namespace {

// The result for a program that the system refused to start: FF00h with the
// error code in the low byte.
std::int64_t RefusalCode(DosError error) {
  return -256 + (static_cast<std::int64_t>(error) & 0xFF);
}

}  // namespace

ChildCommand SplitChildCommand(std::string_view command_text) {
  const std::size_t blank = command_text.find(' ');
  if (blank == std::string_view::npos) return {std::string(command_text), {}};
  return {std::string(command_text.substr(0, blank)),
          std::string(command_text.substr(blank + 1))};
}

DosError CheckChildLimits(const ChildCommand& command,
                          const KernelLimits& limits) {
  if (command.ProgramName.size() > limits.program_name) {
    return DosError::kPathNotFound;
  }
  if (command.ArgumentText.size() > limits.argument_text) {
    return DosError::kInvalidData;
  }
  return DosError::kNone;
}

std::int64_t RunProgram(Process& process, const KernelLimits& limits,
                        std::string_view command_text,
                        std::string_view end_line_start) {
  if (command_text.empty()) return kNothingRun;
  const ChildCommand command = SplitChildCommand(command_text);
  const DosError too_long = CheckChildLimits(command, limits);
  if (too_long != DosError::kNone) return RefusalCode(too_long);
  const DosResult<std::int64_t> run =
      process.Exec(command.ProgramName, command.ArgumentText, end_line_start);
  if (!run.ok()) return RefusalCode(run.error);
  return run.value;
}

}  // namespace tavrel
