#include "app/program_run.hpp"

#include <new>

#include "actions/switch_dispatch.hpp"
#include "core/command_line.hpp"
#include "core/log_header.hpp"
#include "core/log_location.hpp"
#include "core/output.hpp"
#include "core/run_state.hpp"
#include "services/service_layer.hpp"
#include "support/blanks.hpp"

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

void ShowUsage(Output& output) {
  for (std::string_view line : kUsage) output.ShowLine({line});
}

// Each line of `text` (lines ending in "\n") to the screen.
void ShowLines(Output& output, std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    output.ShowLine({text.substr(0, end)});
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// The run in progress, for the end a refused allocation forces on it.
Process* running_process = nullptr;
LogChannel* running_log = nullptr;

// Memory refused for the run's own fixed-size work (the words, a line)
// ends the run at once with exit code 255, without a word to any stream;
// the log keeps every line handed to it so far. (What grows with the
// disk's contents never comes here: it asks the kernel for its memory and
// takes a refusal as an answer.)
void EndRunOutOfMemory() {
  if (running_log != nullptr) running_log->Flush();
  running_process->EndProcess(255);
}

// Puts EndRunOutOfMemory in force for the life of a run, and the handler
// that was there before back at its end, however the run ends.
class OutOfMemoryEndsRun {
 public:
  OutOfMemoryEndsRun(Process& process, LogChannel& log)
      : saved_(std::set_new_handler(&EndRunOutOfMemory)) {
    running_process = &process;
    running_log = &log;
  }
  ~OutOfMemoryEndsRun() {
    std::set_new_handler(saved_);
    running_log = nullptr;
  }
  OutOfMemoryEndsRun(const OutOfMemoryEndsRun&) = delete;
  OutOfMemoryEndsRun& operator=(const OutOfMemoryEndsRun&) = delete;

 private:
  std::new_handler saved_;
};

}  // namespace

void EndProcessWhenMemoryIsRefused(Process& process) {
  running_process = &process;
  std::set_new_handler(&EndRunOutOfMemory);
}

std::uint8_t RunTavrel(const KernelRoles& kernel, LogTroubleReporter& reporter,
                       std::string_view command_tail,
                       const HostWords* host_words) {
  RunState state;
  LogChannel log(kernel, reporter);
  const OutOfMemoryEndsRun out_of_memory_ends_run(kernel.process, log);
  Output output(kernel.files, kernel.process, log);
  ServiceLayer services(kernel);
  // A long listing's search lets the lines waiting for the log out.
  services.progress = &output;
  RunContext run{kernel, reporter, output, services, state};

  // Answered before anything else is read, so no file is touched. A shell
  // may leave a blank before a redirection.
  const std::string_view word = TrimBlanks(command_tail);
  if (host_words != nullptr && word == "--version") {
    ShowLines(output, host_words->version);
    return 0;
  }
  output.ShowLine({"TAVREL ", RunState::Version, kNotice});
  if (word == "/?" || (host_words != nullptr && word == "--help")) {
    ShowUsage(output);
    if (host_words != nullptr) {
      output.ShowLine({""});
      ShowLines(output, host_words->switch_form);
      ShowLines(output, host_words->help);
    }
    return 0;
  }
  // The command tail as the run keeps it: leading blanks and tabs removed,
  // everything else byte for byte.
  state.CommandTail = TrimLeadingBlanks(command_tail);
  // The word list is as long as the system lets it be: DOS keeps 40 words,
  // a host every word, so no switch is ever dropped there.
  state.MaxArgs = kernel.limits.word_list;
  // Only a word that holds a "/" can be a switch: the words of a tail
  // without one are only counted (whether there are any decides the usage
  // text), and no switch is looked for.
  const bool may_hold_switches = MayHoldSwitches(state.CommandTail);
  if (may_hold_switches) {
    SplitCommandLine(state.CommandTail, state.ArgumentList, state.MaxArgs,
                     state.ArgCount);
    ApplyLogLocation(run);
  } else {
    state.ArgCount = CountWords(state.CommandTail, state.MaxArgs);
  }
  if (state.ArgCount == 0) ShowUsage(output);
  WriteLogHeader(run, state.LogFileName);
  if (may_hold_switches) DispatchSwitches(run);
  if (state.ExitLevel != 0) {
    output.ReportLine({"ERRORLEVEL set on exit is: ", state.ExitLevel});
  }
  log.CloseLog();
  return EndRun(state.ExitLevel);
}

}  // namespace tavrel
