// The line a host writes to standard error when a run's entry does not
// reach its log, or an /O word is refused: the screen and the log keep the
// program's own lines, and this one line tells the user what the log lacks.
// A program of /R or /N that cannot be started gets its line too, beside
// the code the log shows.
#pragma once

#include <string>
#include <string_view>

#include "kernel/dos_types.hpp"
#include "kernel/files.hpp"
#include "kernel/kernel_roles.hpp"
#include "kernel/log_trouble_reporter.hpp"
#include "kernel/process.hpp"

namespace tavrel {

// The reason a system answer stands for, in a few words ("access denied",
// "disk full").
std::string_view LogTroubleReason(DosError reason);

// "tavrel: cannot write LOG (REASON): this entry is on the screen only" and
// its kin ("tavrel: cannot run PROGRAM (REASON)"), without a line end.
// `shown_log` is the log as the host names it; it and the word show their
// control characters as "?".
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

// The process role of a host kernel, which tells the user through
// `reporter` of a program of /R or /N that cannot be started (the run logs
// its code as it would anyway): a start failure says why, as every lost or
// refused thing does. Everything else is the kernel's own.
class StartsReported final : public Process {
 public:
  StartsReported(Process& kernel, LogTroubleReporter& reporter)
      : kernel_(kernel), reporter_(reporter) {}

  DosResult<std::int64_t> Exec(std::string_view program_name,
                               std::string_view argument_text,
                               std::string_view end_line_start) override;
  bool BreakRequested() override { return kernel_.BreakRequested(); }
  void HoldSignals(bool held) override { kernel_.HoldSignals(held); }
  CriticalErrorVector GetCriticalErrorVector() override {
    return kernel_.GetCriticalErrorVector();
  }
  void SetCriticalErrorVector(CriticalErrorVector vector) override {
    kernel_.SetCriticalErrorVector(vector);
  }
  [[noreturn]] void EndProcess(std::uint8_t status) override;

 private:
  Process& kernel_;
  LogTroubleReporter& reporter_;
};

// `roles` with `process` as their process role.
KernelRoles WithProcess(const KernelRoles& roles, Process& process);

}  // namespace tavrel
