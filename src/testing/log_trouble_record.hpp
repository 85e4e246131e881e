// The reporter a test hands in: what the run told the user of its log's
// trouble, kept where a host would write a line to standard error.
#pragma once

#include <string>
#include <vector>

#include "kernel/dos_types.hpp"
#include "kernel/log_trouble_reporter.hpp"

namespace tavrel {

class LogTroubleRecord final : public LogTroubleReporter {
 public:
  struct Entry {
    LogTrouble::Kind kind;
    std::string log_name;
    DosError reason;
    std::string word;
    bool appends_not_atomic;
  };

  void ReportLogTrouble(const LogTrouble& trouble) override;
  // Every trouble reported, in order.
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

}  // namespace tavrel
