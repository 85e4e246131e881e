#include "actions/free_space_report.hpp"

namespace tavrel {

void ReportFreeSpace(RunContext& run, int index) {
  static_cast<void>(run);
  static_cast<void>(index);
}

}  // namespace tavrel
