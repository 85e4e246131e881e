// The line a host writes to standard error when a run's entry does not
// reach its log, or an /O word is refused: the screen and the log keep the
// program's own lines, and this one line tells the user what the log lacks.
#pragma once

#include <string>
#include <string_view>

#include "kernel/dos_types.hpp"
#include "kernel/files.hpp"
#include "kernel/log_trouble_reporter.hpp"

namespace tavrel {

// The reason a system answer stands for, in a few words ("access denied",
// "disk full").
std::string_view LogTroubleReason(DosError reason);

// "tavrel: cannot write LOG (REASON): this entry is on the screen only" and
// its kin, without a line end. `shown_log` is the log as the host names it;
// it and the word show their control characters as "?".
std::string FormLogTroubleLine(const LogTrouble& trouble,
                               std::string_view shown_log);

// The reporter the Linux and Windows programs hand in: each trouble as that
// line and `line_end` on standard error (handle 2 of `files`).
class StandardErrorReporter final : public LogTroubleReporter {
 public:
  // The log's name as the host shows it, from the name the run gives it.
  using ShownName = std::string (*)(std::string_view log_name);

  // `shown_name` null: the log is shown by the name the run gives it.
  StandardErrorReporter(Files& files, std::string_view line_end,
                        ShownName shown_name = nullptr)
      : files_(files), line_end_(line_end), shown_name_(shown_name) {}

  void ReportLogTrouble(const LogTrouble& trouble) override;

 private:
  Files& files_;
  std::string_view line_end_;
  ShownName shown_name_;
};

}  // namespace tavrel
