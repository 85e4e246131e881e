#include "core/program_run.hpp"

#include <new>

#include "actions/switch_dispatch.hpp"
#include "core/command_line.hpp"
#include "core/log_header.hpp"
#include "core/log_location.hpp"
#include "core/output.hpp"
#include "core/run_state.hpp"
#include "dos/service_layer.hpp"

namespace tavrel {
namespace {

constexpr std::string_view kNotice =
    " - logs batch-file runs. Free software by the TAVREL developers.";

constexpr std::string_view kUsage[] = {
    "",
    "Usage: TAVREL [any text string for log] [/switch] [/switch] [...]",
    "/A:x Shows available space drive. x is any valid drive letter.",
    "/D:filename.ext Shows file(s) meeting spec. Full path/wildcards allowed.",
    "/O:filename.exe Change Tavrel.log to filename.ext. Full path allowed.",
    "/E:# ERRORLEVEL Set on exit of Tavrel. Valid range of #: 1 to 255",
    "/R:filename.exe Run filename.exe, log and exit with child error code.",
    "/N:filename.exe Run filename.exe, log error code, exit w/ 0 code.",
    "",
    "Example: TAVREL Toss the Fido Echomail /r:tossmail.com -100 -a",
};

// The run in progress, for the end a refused allocation forces on it.
DosKernel* running_kernel = nullptr;
LogChannel* running_log = nullptr;

// Memory refused for the run's own fixed-size work (the words, a line)
// ends the run at once with exit code 255, without a word to any stream;
// the log keeps every line handed to it so far. (What grows with the
// disk's contents never comes here: it asks the kernel for its memory and
// takes a refusal as an answer.)
void EndRunOutOfMemory() {
  if (running_log != nullptr) running_log->Flush();
  running_kernel->EndProcess(255);
}

}  // namespace

std::uint8_t RunTavrel(DosKernel& kernel, std::string_view command_tail) {
  RunState state;
  LogChannel log(kernel);
  running_kernel = &kernel;
  running_log = &log;
  const std::new_handler saved_handler =
      std::set_new_handler(&EndRunOutOfMemory);
  Output output(kernel, log);
  ServiceLayer services(kernel);
  RunContext run{kernel, output, services, state};

  output.ShowLine({"TAVREL ", RunState::Version, kNotice});
  state.CommandTail = TrimCommandTail(command_tail);
  SplitCommandLine(state.CommandTail, state.ArgumentList, RunState::MaxArgs,
                   state.ArgCount);
  ApplyLogLocation(run);
  if (state.ArgCount == 0) {
    for (std::string_view line : kUsage) output.ShowLine({line});
  }
  WriteLogHeader(run, state.LogFileName);
  DispatchSwitches(run);
  if (state.ExitLevel != 0) {
    output.ReportLine({"ERRORLEVEL set on exit is: ", state.ExitLevel});
  }
  log.CloseLog();
  std::set_new_handler(saved_handler);
  running_log = nullptr;
  return EndRun(state.ExitLevel);
}

}  // namespace tavrel
