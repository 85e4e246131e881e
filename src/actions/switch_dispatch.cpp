#include "actions/switch_dispatch.hpp"

#include "actions/exit_level.hpp"
#include "actions/file_listing.hpp"
#include "actions/free_space_report.hpp"
#include "actions/run_and_log.hpp"
#include "core/command_line.hpp"

namespace tavrel {

void DispatchSwitches(RunContext& run) {
  const int count = run.state.ArgCount;
  for (int index = 1; index <= count; ++index) {
    const std::string_view key =
        SwitchKey(run.state.ArgumentList.at(index), run.kernel.limits);
    if (key.empty()) continue;
    if (KeyIs(key, 'A')) {
      ReportFreeSpace(run, index);
    } else if (KeyIs(key, 'D')) {
      ReportMatchingFiles(run, index);
    } else if (KeyIs(key, 'E')) {
      SetExitLevel(run, index);
    } else if (KeyIs(key, 'R') || KeyIs(key, 'N')) {
      RunAndLog(run, index,
                KeyIs(key, 'R') ? RunForm::kKeepExitCode : RunForm::kLogOnly);
      // The rest of the command tail is the child's own command line: its
      // words are the child's arguments, never switches of this run.
      return;
    }
  }
}

}  // namespace tavrel
