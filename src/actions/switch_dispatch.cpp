#include "actions/switch_dispatch.hpp"

namespace tavrel {

void DispatchSwitches(RunContext& run) { static_cast<void>(run); }

}  // namespace tavrel
