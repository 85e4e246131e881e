#include "actions/exit_level.hpp"

namespace tavrel {

void SetExitLevel(RunContext& run, int index) {
  static_cast<void>(run);
  static_cast<void>(index);
}

}  // namespace tavrel
