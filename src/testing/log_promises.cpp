#include "testing/log_promises.hpp"

#include <algorithm>
#include <cctype>

#include "testing/whole_run.hpp"

namespace tavrel {
namespace {

constexpr char kCtrlZ = 26;

// "MM-DD-YYYY HH:MM:SS", as the header's second line reads.
bool IsDateLine(std::string_view line) {
  constexpr std::string_view kForm = "00-00-0000 00:00:00";
  if (line.size() != kForm.size()) return false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
    if ((kForm[i] == '0') != digit) return false;
    if (!digit && line[i] != kForm[i]) return false;
  }
  return true;
}

bool SameLine(std::string_view a, std::string_view b) {
  return a == b || (IsDateLine(a) && IsDateLine(b));
}

bool SameLines(const std::vector<std::string>& a,
               const std::vector<std::string>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const std::string& x, const std::string& y) {
                      return SameLine(x, y);
                    });
}

// The run's entry: the plain run's screen after the banner.
std::vector<std::string> EntryOf(const RunOutcome& plain) {
  std::vector<std::string> lines = SplitLines(plain.screen);
  if (!lines.empty()) lines.erase(lines.begin());
  return lines;
}

// The lines the run added to the log after `old_log`, or why the log
// breaks its promise of whole lines.
struct AddedLines {
  std::vector<std::string> lines;
  std::string broken;
};

AddedLines ReadAddedLines(std::string_view old_log, bool end_unseen,
                          std::string_view log) {
  AddedLines added;
  const std::size_t kept_size =
      end_unseen ? old_log.size() : old_log.find_last_not_of(kCtrlZ) + 1;
  const std::string_view kept = old_log.substr(0, kept_size);
  const std::string_view ctrl_z_run = old_log.substr(kept_size);
  if (log.substr(0, kept.size()) != kept) {
    added.broken = "the log before its trailing Ctrl-Z bytes changed";
    return added;
  }
  std::string_view rest = log.substr(kept.size());
  char last = kept.empty() ? '\n' : kept.back();
  // Ctrl-Z bytes the run may not cut stay before the entry.
  if (!ctrl_z_run.empty() && rest.substr(0, ctrl_z_run.size()) == ctrl_z_run) {
    rest.remove_prefix(ctrl_z_run.size());
    last = kCtrlZ;
  }
  if (rest.empty()) return added;
  if (last != '\n' && !end_unseen) {
    if (rest.substr(0, 2) != "\r\n") {
      added.broken = "the entry is glued onto an unfinished line";
      return added;
    }
    rest.remove_prefix(2);
  }
  if (rest.size() < 2 || rest.substr(rest.size() - 2) != "\r\n") {
    added.broken = "the log ends in a cut line";
    return added;
  }
  added.lines = SplitLines(rest);
  return added;
}

// Whether the lines of the log and the user's word agree: all of the
// entry and no word, or a part of it and one word that says which part.
std::string TroubleAgrees(const std::vector<std::string>& lines,
                          const std::vector<std::string>& entry,
                          const RunOutcome& run, bool close_hit) {
  if (lines.size() == entry.size()) {
    if (close_hit) {
      return run.troubles.size() <= 1 ? "" : "the user was told more than once";
    }
    return run.troubles.empty()
               ? ""
               : "the entry is whole, yet the user was told it is not";
  }
  if (run.troubles.empty()) {
    return "lines are missing from the log, and the user was not told";
  }
  if (run.troubles.size() > 1) return "the user was told more than once";
  const LogTrouble::Kind kind = run.troubles.front().kind;
  const bool rest = kind == LogTrouble::Kind::kRestNotWritten;
  if (rest != !lines.empty()) {
    return rest ? "the user was told of the rest, but nothing is in the log"
                : "the user was told of all, but lines are in the log";
  }
  return "";
}

}  // namespace

std::string BrokenPromise(const PromiseCheck& check, const RunOutcome& plain,
                          const RunOutcome& run) {
  if (run.exit_code != plain.exit_code) return "the exit status changed";
  if (run.unguarded_critical_errors != 0) {
    return "a critical error went to the system, which asks the user";
  }
  if (run.open_handles != plain.open_handles) {
    return "the run left a handle open";
  }
  if (!check.screen_hit &&
      !SameLines(SplitLines(run.screen), SplitLines(plain.screen))) {
    return "the screen is not the one without the fault";
  }
  const AddedLines added =
      ReadAddedLines(check.old_log, check.end_unseen, run.log);
  if (!added.broken.empty()) return added.broken;
  const std::vector<std::string> entry = EntryOf(plain);
  if (added.lines.size() > entry.size() ||
      !std::equal(added.lines.begin(), added.lines.end(), entry.begin(),
                  SameLine)) {
    return "the log's lines are not the entry's first lines";
  }
  if (check.unseen && (!SameLines(SplitLines(run.log), SplitLines(plain.log)) ||
                       !run.troubles.empty())) {
    return "the fault showed: the log is not the one without it";
  }
  return TroubleAgrees(added.lines, entry, run, check.close_hit);
}

}  // namespace tavrel
