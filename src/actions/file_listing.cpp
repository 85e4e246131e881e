#include "actions/file_listing.hpp"

namespace tavrel {

void ReportMatchingFiles(RunContext& run, int index) {
  static_cast<void>(run);
  static_cast<void>(index);
}

}  // namespace tavrel
