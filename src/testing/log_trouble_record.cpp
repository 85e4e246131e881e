#include "testing/log_trouble_record.hpp"

namespace tavrel {

void LogTroubleRecord::ReportLogTrouble(const LogTrouble& trouble) {
  entries_.push_back({trouble.kind, std::string(trouble.log_name),
                      trouble.reason, std::string(trouble.word),
                      trouble.appends_not_atomic});
}

}  // namespace tavrel
