#include "core/log_location.hpp"

#include <algorithm>
#include <string_view>

#include "core/command_line.hpp"
#include "kernel/dos_path.hpp"
#include "services/drive_services.hpp"

namespace tavrel {
namespace {

bool IsRoot(std::string_view dir) {
  return dir.size() == 1 && IsPathSeparator(dir.front());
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

bool IsLogLocationWord(const Argument& word) {
  return KeyIs(SwitchKey(word), 'O');
}

}  // namespace

void ParseLogLocation(RunContext& run, int index) {
  LogLocation& location = run.state.LogLocation;
  // Each word stands on its own: nothing of an earlier /O word carries over.
  location = LogLocation();
  const std::string_view word = run.state.ArgumentList.Word(index);
  if (word.size() <= 3) return;
  const std::string_view text = word.substr(3);
  const KernelLimits& limits = run.kernel.limits;

  // A drive is named by a letter and a ":" at the start. Another ":" is part
  // of a name where names may hold one; elsewhere the word names no ordinary
  // file (on Windows it would name a hidden stream of one), so it is not
  // taken.
  location.DriveGiven = text.size() >= 2 && text[1] == ':';
  if (location.DriveGiven) location.Drive.assign(1, text[0]);
  const std::size_t names_from = location.DriveGiven ? 2 : 0;
  // Nor does a word with a control character where names hold none (on
  // Windows that is also where a character of the command line that the
  // code page lacks stands).
  bool names_no_file = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    names_no_file |= (c == ':' && at >= names_from && !limits.colon_in_names) ||
                     (c < ' ' && !limits.control_characters_in_names);
  }

  // The file name: everything after the last separator, or after the drive.
  location.File.assign(LastPathPart(text));

  if (location.DriveGiven) {
    // After a drive the directory is always taken from the root.
    std::string dir(text.substr(names_from));
    if (dir.empty() || !IsPathSeparator(dir.front())) dir.insert(0, 1, '\\');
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

  const std::uint16_t current_code = GetCurrentDrive(run.services);
  if (!location.DriveGiven) {
    location.Drive.assign(1, static_cast<char>(current_code));
    location.DriveGiven = true;
  }
  // Only the current drive's current directory is asked for ("c:" is the
  // current drive C as much as "C:" is); another drive stands for its root.
  bool directory_known = true;
  if (!location.DirGiven && FoldedDriveCode(location.Drive) == current_code) {
    const std::string current =
        GetCurrentDirectory(run.services, location.Drive);
    // A current directory that cannot be read (removed, or with a name that
    // has no DOS form) is not the root: the word that needs it fails.
    directory_known = !current.empty();
    TakeDirectory(location, current);
  }

  location.DriveOk = DriveExists(run.services, location.Drive);
  if (names_no_file || !directory_known) {
    location.DirOk = 0;
  } else if (location.Dir.empty()) {
    // A count: any number but 0 means the root can be searched.
    location.DirOk = static_cast<std::int16_t>(
        CountDirectories(run.services, location.Drive + ":\\*.*"));
  } else {
    // The directory must be the one the log will be opened in: named
    // exactly, with no wildcards that a search would match.
    location.DirOk =
        NamedDirectoryExists(run.services, location.Drive + ":" + location.Dir)
            ? 1
            : 0;
  }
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
    if (!IsLogLocationWord(run.state.ArgumentList.at(index))) continue;
    ParseLogLocation(run, index);
    const LogLocation& location = run.state.LogLocation;
    if (location.DriveOk && location.DirOk != 0) {
      ComposeLogFileName(location, run.state.LogFileName);
    } else if (run.state.ArgumentList.Word(index).size() > 3) {
      // A word that names a place which does not check out: the user is
      // told where the entry goes instead. ("/O" and "/O:" name nothing.)
      LogTrouble trouble;
      trouble.kind = LogTrouble::Kind::kWordRefused;
      trouble.log_name = run.state.LogFileName;
      trouble.reason =
          location.DriveOk ? DosError::kPathNotFound : DosError::kInvalidDrive;
      trouble.word = run.state.ArgumentList.Word(index);
      run.reporter.ReportLogTrouble(trouble);
    }
  }
}

}  // namespace tavrel
