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

bool IsLogLocationWord(const Argument& word, const KernelLimits& limits) {
  return KeyIs(SwitchKey(word, limits), 'O');
}

// Whether the location text holds a character no file name may: a ":"
// past the drive where names hold none (on Windows it would name a
// hidden stream of a file), or a control character where names hold none
// (on Windows that is also where a character of the command line that
// the code page lacks stands). Names start at `names_from`.
bool NamesNoFile(std::string_view text, std::size_t names_from,
                 const KernelLimits& limits) {
  bool names_no_file = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    names_no_file |= (c == ':' && at >= names_from && !limits.colon_in_names) ||
                     (c < ' ' && !limits.control_characters_in_names);
  }
  return names_no_file;
}

// The directory the text names in front of its file name.
void TakeWordDirectory(LogLocation& location, std::string_view text,
                       bool names_drive) {
  if (names_drive) {
    // After a drive the directory is always taken from the root.
    std::string dir(text.substr(2));
    if (dir.empty() || !IsPathSeparator(dir.front())) dir.insert(0, 1, '\\');
    TakeDirectory(location, CutEnd(dir, location.File.size() + 1));
    return;
  }
  // Without a drive a directory stays as written, relative or not; only
  // the separator before the file name goes.
  const std::string_view dir = CutEnd(text, location.File.size());
  if (!dir.empty()) {
    location.Dir.assign(CutEnd(dir, 1));
    location.DirGiven = true;
  }
}

// What the location text says by itself, before the machine is asked.
struct WordParts {
  bool names_drive = false;  // it starts with a drive letter and ":"
  bool names_file = false;   // it holds no character a file name may not
};

// Takes the location text apart into the drive, directory and file name
// it gives. Asks the machine nothing.
WordParts ParseLocationText(LogLocation& location, std::string_view text,
                            const KernelLimits& limits) {
  WordParts parts;
  // A drive is named by a letter and a ":" at the start. Another ":" is
  // part of a name where names may hold one.
  parts.names_drive = StartsWithDrive(text);
  if (parts.names_drive) location.Drive.assign(1, text[0]);
  parts.names_file = !NamesNoFile(text, parts.names_drive ? 2 : 0, limits);
  // The file name: everything after the last separator, or after the drive.
  location.File.assign(LastPathPart(text));
  TakeWordDirectory(location, text, parts.names_drive);
  return parts;
}

// Fills in what the word left out: the current drive, and for the current
// drive alone its current directory; then DriveGiven holds, as the drive
// is known. False when that directory is needed but cannot be read.
bool FillInCurrentPlace(ServiceLayer& services, LogLocation& location,
                        bool names_drive) {
  const std::uint16_t current_code = GetCurrentDrive(services);
  if (!names_drive) location.Drive.assign(1, static_cast<char>(current_code));
  location.DriveGiven = true;
  // Only the current drive's current directory is asked for ("c:" is the
  // current drive C as much as "C:" is); another drive stands for its root.
  if (location.DirGiven || FoldedDriveCode(location.Drive) != current_code) {
    return true;
  }
  const std::string current = GetCurrentDirectory(services, location.Drive);
  TakeDirectory(location, current);
  // A current directory that cannot be read (removed, or with a name that
  // has no DOS form) is not the root: the word that needs it fails.
  return !current.empty();
}

// The check of the directory, as DirOk counts it: 0 when it fails. The
// root (no directory) is a count: any number but 0 means it can be
// searched. Any other directory must be the one the log will be opened
// in: named exactly, with no wildcards that a search would match. One
// named last by "." or ".." has no entry of its own where it is the root
// (FreeDOS resolves "C:.." from C:\WORK to the root and finds nothing
// there): it checks out when a search of its contents, which the system
// resolves as it will resolve the log's open, counts as the root's does.
std::int16_t CheckLogDirectory(ServiceLayer& services,
                               const LogLocation& location) {
  std::string path = location.Drive + ":" + location.Dir;
  if (!location.Dir.empty()) {
    if (NamedDirectoryExists(services, path)) return 1;
    const std::string_view last = LastPathPart(location.Dir);
    if (last != "." && last != "..") return 0;
  }
  path += "\\*.*";
  return static_cast<std::int16_t>(CountDirectories(services, path));
}

// Asks the machine for what the word left out, then checks the drive and
// the directory (DriveOk, DirOk). A word that names no file is refused
// without a look at its directory.
void CheckLocation(ServiceLayer& services, LogLocation& location,
                   const WordParts& parts) {
  services.search_end = DosError::kPathNotFound;
  const bool directory_known =
      FillInCurrentPlace(services, location, parts.names_drive);
  location.DriveOk = DriveExists(services, location.Drive);
  location.DirOk = parts.names_file && directory_known
                       ? CheckLogDirectory(services, location)
                       : 0;
}

// Why a word was refused: no such drive; or what failed the search of its
// directory (no handle left, a name too long, access denied), "path not
// found" when the search simply found no such directory.
DosError RefusalReason(const ServiceLayer& services,
                       const LogLocation& location) {
  if (!location.DriveOk) return DosError::kInvalidDrive;
  const DosError end = services.search_end;
  return end == DosError::kNone || end == DosError::kNoMoreFiles ||
                 end == DosError::kFileNotFound
             ? DosError::kPathNotFound
             : end;
}

}  // namespace

void ParseLogLocation(RunContext& run, int index) {
  LogLocation& location = run.state.LogLocation;
  // Each word stands on its own: nothing of an earlier /O word carries over.
  location = LogLocation();
  const std::string_view text = SwitchText(run.state.ArgumentList.Word(index));
  if (text.empty()) return;
  const WordParts parts = ParseLocationText(location, text, run.kernel.limits);
  CheckLocation(run.services, location, parts);
}

void ComposeLogFileName(const LogLocation& location,
                        std::string& log_file_name) {
  if (!location.DriveOk || location.DirOk == 0) return;
  log_file_name = location.Drive + ":" + location.Dir + "\\" + location.File;
}

void ApplyLogLocation(RunContext& run) {
  // The words after a /R or /N switch are the child's own arguments: an /O
  // among them is meant for the child, not for this run's log.
  const int end = FirstChildCommandWord(run.state, run.kernel.limits);
  for (int index = 1; index < end; ++index) {
    if (!IsLogLocationWord(run.state.ArgumentList.at(index),
                           run.kernel.limits)) {
      continue;
    }
    ParseLogLocation(run, index);
    const LogLocation& location = run.state.LogLocation;
    if (location.DriveOk && location.DirOk != 0) {
      ComposeLogFileName(location, run.state.LogFileName);
    } else if (!SwitchText(run.state.ArgumentList.Word(index)).empty()) {
      // A word that names a place which does not check out: the user is
      // told where the entry goes instead. ("/O" and "/O:" name nothing.)
      LogTrouble trouble;
      trouble.kind = LogTrouble::Kind::kWordRefused;
      trouble.log_name = run.state.LogFileName;
      trouble.reason = RefusalReason(run.services, location);
      trouble.word = run.state.ArgumentList.Word(index);
      run.reporter.ReportLogTrouble(trouble);
    }
  }
}

}  // namespace tavrel
