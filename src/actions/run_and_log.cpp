#include "actions/run_and_log.hpp"

namespace tavrel {

void RunAndLog(RunContext& run, int index, RunForm form) {
  static_cast<void>(run);
  static_cast<void>(index);
  static_cast<void>(form);
}

}  // namespace tavrel
