#include "core/program_run.hpp"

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

}  // namespace

std::uint8_t RunTavrel(DosKernel& kernel, std::string_view command_tail) {
  RunState state;
  LogChannel log(kernel);
  Output output(kernel, log);
  ServiceLayer services(kernel);
  RunContext run{kernel, output, services, state};

  output.ShowLine({"TAVREL ", RunState::Version, kNotice});
  state.CommandTail = TrimCommandTail(command_tail);
  // The word list is as long as the system lets it be: DOS keeps 40 words,
  // a host every word, so no switch is ever dropped there.
  state.MaxArgs = kernel.Limits().word_list;
  SplitCommandLine(state.CommandTail, state.ArgumentList, state.MaxArgs,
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
  return EndRun(state.ExitLevel);
}

}  // namespace tavrel
