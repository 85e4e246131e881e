#include "platform/host/log_trouble.hpp"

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
    default:
      return "system error";
  }
}

std::string FormLogTroubleLine(const LogTrouble& trouble,
                               std::string_view shown_log) {
  std::string line = "tavrel: ";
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

}  // namespace tavrel
