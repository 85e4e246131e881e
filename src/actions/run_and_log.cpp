#include "actions/run_and_log.hpp"

#include <string_view>

#include "dos/run_program.hpp"

namespace tavrel {
namespace {

// The command text of the switch in word `index`: the command tail from the
// word's third character to its end, one ":" there skipped, so the words
// after the switch become the child's arguments.
std::string_view CommandText(const RunState& state, int index) {
  const std::string_view tail = state.CommandTail;
  // `start` is 1-based, so the third character is at offset start + 1.
  const std::size_t from = state.ArgumentList.at(index).start + 1;
  std::string_view text =
      from < tail.size() ? tail.substr(from) : std::string_view();
  if (!text.empty() && text.front() == ':') text.remove_prefix(1);
  return text;
}

}  // namespace

void RunAndLog(RunContext& run, int index, RunForm form) {
  const std::string_view command_text = CommandText(run.state, index);
  // The line is on the screen and in the log before the child starts, so it
  // stands there even when the child never comes back.
  run.output.ReportLine({"Execute File :", command_text});
  const std::int64_t code = RunProgram(run.kernel, command_text);
  run.output.ReportLine(
      {"Returned from File :", command_text, " with ERRORCODE ", code});
  if (form == RunForm::kKeepExitCode) {
    run.state.ExitLevel = static_cast<std::int16_t>(code);
  }
}

}  // namespace tavrel
