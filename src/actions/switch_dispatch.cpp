#include "actions/switch_dispatch.hpp"

#include "actions/exit_level.hpp"
#include "actions/file_listing.hpp"
#include "actions/free_space_report.hpp"
#include "actions/run_and_log.hpp"

namespace tavrel {
namespace {

bool KeyIs(std::string_view key, char upper) {
  return key[0] == '/' && (key[1] == upper || key[1] == upper + 32);
}

// The switch key of a word: its first two characters, when it is at least
// two characters long and holds a "/" somewhere; otherwise empty.
std::string_view SwitchKey(std::string_view word) {
  if (word.size() < 2 || word.find('/') == std::string_view::npos) return {};
  return word.substr(0, 2);
}

bool RunsChild(std::string_view key) {
  return !key.empty() && (KeyIs(key, 'R') || KeyIs(key, 'N'));
}

}  // namespace

int FirstChildCommandWord(const RunState& state) {
  int index = 1;
  while (index <= state.ArgCount &&
         !RunsChild(SwitchKey(state.ArgumentList.Word(index)))) {
    ++index;
  }
  return index;
}

void DispatchSwitches(RunContext& run) {
  const int count = run.state.ArgCount;
  for (int index = 1; index <= count; ++index) {
    const std::string_view key = SwitchKey(run.state.ArgumentList.Word(index));
    if (key.empty()) continue;
    if (KeyIs(key, 'A')) {
      ReportFreeSpace(run, index);
    } else if (KeyIs(key, 'D')) {
      ReportMatchingFiles(run, index);
    } else if (KeyIs(key, 'E')) {
      SetExitLevel(run, index);
    } else if (RunsChild(key)) {
      RunAndLog(run, index,
                KeyIs(key, 'R') ? RunForm::kKeepExitCode : RunForm::kLogOnly);
      // The rest of the command tail is the child's own command line: its
      // words are the child's arguments, never switches of this run.
      return;
    }
  }
}

}  // namespace tavrel
