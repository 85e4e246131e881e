#include "platform/host/log_trouble.hpp"

#include "platform/host/argument_text.hpp"
#include "support/line_text.hpp"

namespace tavrel {

std::string_view LogTroubleReason(DosError reason) {
  switch (reason) {
    case DosError::kFileNotFound:
      return "file not found";
    case DosError::kPathNotFound:
      return "path not found";
    case DosError::kTooManyOpenFiles:
      return "too many open files";
    case DosError::kAccessDenied:
      return "access denied";
    case DosError::kNotEnoughMemory:
      return "not enough memory";
    case DosError::kInvalidDrive:
      return "no such drive";
    case DosError::kWriteProtected:
      return "write protected";
    case DosError::kNotReady:
      return "not ready";
    case DosError::kLockViolation:
      return "locked by another run";
    case DosError::kDiskFull:
      return "disk full";
    case DosError::kFileExists:
      return "file exists";
    case DosError::kBrokenPipe:
      return "no reader";
    case DosError::kTimedOut:
      return "stalled for 3 seconds";
    case DosError::kNameTooLong:
      return "name too long";
    case DosError::kBadFormat:
      return "not a program";
    case DosError::kInvalidData:
      return "arguments too long";
    default:
      return "system error";
  }
}

std::string FormLogTroubleLine(const LogTrouble& trouble,
                               std::string_view shown_log) {
  std::string line = "tavrel: ";
  if (trouble.kind == LogTrouble::Kind::kNotStarted) {
    line += "cannot run ";
    AppendLineText(SplitHostCommand(trouble.word).program_name, line);
    line += " (";
    line += LogTroubleReason(trouble.reason);
    line += ")";
    return line;
  }
  if (trouble.kind == LogTrouble::Kind::kWordRefused) {
    AppendLineText(trouble.word, line);
    line += " refused (";
    line += LogTroubleReason(trouble.reason);
    line += "): this entry goes to ";
    AppendLineText(shown_log, line);
    return line;
  }
  line += "cannot write ";
  AppendLineText(shown_log, line);
  line += " (";
  line += LogTroubleReason(trouble.reason);
  if (trouble.appends_not_atomic)
    line += "; the share's appends are not atomic";
  line += trouble.kind == LogTrouble::Kind::kRestNotWritten
              ? "): the rest of this entry is on the screen only"
              : "): this entry is on the screen only";
  return line;
}

void StandardErrorReporter::ReportLogTrouble(const LogTrouble& trouble) {
  const std::string shown = shown_name_ != nullptr
                                ? shown_name_(trouble.log_name)
                                : std::string(trouble.log_name);
  std::string line = FormLogTroubleLine(trouble, shown);
  line += line_end_;
  files_.Write(2, line);
}

DosResult<std::int64_t> StartsReported::Exec(std::string_view program_name,
                                             std::string_view argument_text,
                                             std::string_view end_line_start) {
  const DosResult<std::int64_t> run =
      kernel_.Exec(program_name, argument_text, end_line_start);
  if (!run.ok()) {
    // The command as the run split it, whole again: the line names the
    // program the host's way (a quoted name with its blanks).
    std::string command(program_name);
    if (!argument_text.empty()) {
      command += ' ';
      command += argument_text;
    }
    LogTrouble trouble;
    trouble.kind = LogTrouble::Kind::kNotStarted;
    trouble.reason = run.error;
    trouble.word = command;
    reporter_.ReportLogTrouble(trouble);
  }
  return run;
}

void StartsReported::EndProcess(std::uint8_t status) {
  kernel_.EndProcess(status);
  // The kernel's end never comes back.
  __builtin_unreachable();
}

KernelRoles WithProcess(const KernelRoles& roles, Process& process) {
  return KernelRoles{.files = roles.files,
                     .locks = roles.locks,
                     .clock = roles.clock,
                     .memory = roles.memory,
                     .drives = roles.drives,
                     .search = roles.search,
                     .process = process,
                     .host_paths = roles.host_paths,
                     .limits = roles.limits};
}

}  // namespace tavrel
