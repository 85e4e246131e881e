#include "actions/run_and_log.hpp"

#include <cstdint>
#include <string>
#include <string_view>

#include "core/command_line.hpp"
#include "core/output.hpp"
#include "services/run_program.hpp"

namespace tavrel {
namespace {

// The exit level a child's result gives: the result itself when it is one
// that DOS can give (an exit code 0 to 255, or -256 up to -1 for a program
// not run), so its low byte is the exit code; 255 for a wider code of the
// host (a Windows code such as 256 or C0000005h), whose low byte could
// otherwise turn a failed child into success.
std::int16_t ExitLevelOf(std::int64_t code) {
  return code >= -256 && code <= 255 ? static_cast<std::int16_t>(code) : 255;
}

}  // namespace

void RunAndLog(RunContext& run, int index, RunForm form) {
  const std::string_view command_text = SwitchCommandText(
      run.state.CommandTail, run.state.ArgumentList.at(index));
  // The line is on the screen and in the log before the child starts, so it
  // stands there even when the child never comes back.
  // The lines show the command as text; the child gets its bytes unchanged.
  const OutsideText shown{command_text};
  run.output.ReportLine({"Execute File :", shown});
  run.output.FlushLog();
  // The end line's start, for a kernel that may have to write it itself
  // when the run cannot go on after the child.
  const std::string end_line_start =
      FormLineStart({"Returned from File :", shown, " with ERRORCODE "});
  const std::int64_t code = RunProgram(run.kernel.process, run.kernel.limits,
                                       command_text, end_line_start);
  run.output.ChildEnded();
  run.output.ReportLine(
      {"Returned from File :", shown, " with ERRORCODE ", code});
  if (form == RunForm::kKeepExitCode) {
    run.state.ExitLevel = ExitLevelOf(code);
  }
}

}  // namespace tavrel
