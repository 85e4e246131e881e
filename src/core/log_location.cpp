#include "core/log_location.hpp"

#include <algorithm>
#include <string_view>

#include "actions/switch_dispatch.hpp"
#include "dos/drive_services.hpp"

namespace tavrel {
namespace {

// DOS takes "/" for a directory separator as readily as "\", and on a POSIX
// host it is the only one.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsRoot(std::string_view dir) {
  return dir.size() == 1 && IsSeparator(dir.front());
}

// `text` without its last `count` characters (empty when it has fewer).
std::string_view CutEnd(std::string_view text, std::size_t count) {
  return text.substr(0, text.size() - std::min(count, text.size()));
}

// A root directory counts as no directory; any other one given is taken.
void TakeDirectory(LogLocation& location, std::string_view dir) {
  if (IsRoot(dir)) {
    location.Dir.clear();
    return;
  }
  location.Dir.assign(dir);
  location.DirGiven = !dir.empty();
}

bool IsLogLocationWord(std::string_view word) {
  return word.size() >= 2 && word[0] == '/' &&
         (word[1] == 'O' || word[1] == 'o');
}

}  // namespace

void ParseLogLocation(RunContext& run, int index) {
  LogLocation& location = run.state.LogLocation;
  // Each word stands on its own: nothing of an earlier /O word carries over.
  location = LogLocation();
  const std::string_view word = run.state.ArgumentList.Word(index);
  if (word.size() <= 3) return;
  const std::string_view text = word.substr(3);

  if (text.find(':') != std::string_view::npos) {
    location.Drive.assign(text.substr(0, 1));
    location.DriveGiven = true;
  }

  // The file name: everything after the last separator or ":".
  std::size_t file_start = text.size();
  while (file_start > 0 && !IsSeparator(text[file_start - 1]) &&
         text[file_start - 1] != ':') {
    --file_start;
  }
  location.File.assign(text.substr(file_start));

  if (location.DriveGiven) {
    // After a drive the directory is always taken from the root.
    std::string dir(text.size() > 2 ? text.substr(2) : std::string_view());
    if (dir.empty() || !IsSeparator(dir.front())) dir.insert(0, 1, '\\');
    TakeDirectory(location, CutEnd(dir, location.File.size() + 1));
  } else {
    // Without a drive a directory stays as written, relative or not; only
    // the separator before the file name goes.
    const std::string_view dir = CutEnd(text, location.File.size());
    if (!dir.empty()) {
      location.Dir.assign(CutEnd(dir, 1));
      location.DirGiven = true;
    }
  }

  const std::string current_letter(
      1, static_cast<char>(GetCurrentDrive(run.services)));
  if (!location.DriveGiven) {
    location.Drive = current_letter;
    location.DriveGiven = true;
  }
  // Only the current drive's current directory is asked for, and the
  // letters are compared exactly: another drive, or the current one written
  // in lower case, stands for its root.
  if (!location.DirGiven && location.Drive == current_letter) {
    TakeDirectory(location, GetCurrentDirectory(run.services, location.Drive));
  }

  location.DriveOk = DriveExists(run.services, location.Drive);
  const std::string checked = location.Dir.empty()
                                  ? location.Drive + ":\\*.*"
                                  : location.Drive + ":" + location.Dir;
  // A count: any number but 0 means the directory is there.
  location.DirOk =
      static_cast<std::int16_t>(CountDirectories(run.services, checked));
}

void ComposeLogFileName(const LogLocation& location,
                        std::string& log_file_name) {
  if (!location.DriveOk || location.DirOk == 0) return;
  log_file_name = location.Drive + ":" + location.Dir + "\\" + location.File;
}

void ApplyLogLocation(RunContext& run) {
  // The words after a /R or /N switch are the child's own arguments: an /O
  // among them is meant for the child, not for this run's log.
  const int end = FirstChildCommandWord(run.state);
  for (int index = 1; index < end; ++index) {
    if (!IsLogLocationWord(run.state.ArgumentList.Word(index))) continue;
    ParseLogLocation(run, index);
    ComposeLogFileName(run.state.LogLocation, run.state.LogFileName);
  }
}

}  // namespace tavrel
